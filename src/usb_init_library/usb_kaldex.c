/* Each export is one call into the kit, whose answer goes back unchanged.
   The library keeps nothing between calls and checks nothing: the kit is
   the one that judges the arguments. */
#include "usb_kaldex.h"

KX_STATUS USB_INIT(KX_HANDLE* phDriver, const KxDeviceMatch* matches, uint32_t count,
                   const KxEventTable* events, uint32_t options)
{
    return KXU_Init(phDriver, matches, count, events, options);
}

void USB_UNINIT(KX_HANDLE hDriver)
{
    KXU_Uninit(hDriver);
}
