/* A driver kit that lacks KXU_Init, for the check that USB_kaldex binds the
   kit when it is loaded. */
#include "kx_utils.h"

void KXU_Uninit(KX_HANDLE hDriver)
{
    (void)hDriver;
}
