/* Control of the simulated bridge board, for tests and tools in the same
   process as the kit (KX_UTILS_BACKEND=sim). Every call returns 0 on
   success and -1 when the simulated board is not the active backend or an
   argument is not understood. */
#ifndef KX_SIM_H
#define KX_SIM_H

#include <stdint.h>

#include "kx_utils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plugs a board carrying the chip "qv410" ... "qv450" (any board already
   plugged leaves first); unplugs it. Attach and detach events follow through
   the normal callback path. */
KX_API int KXSIM_Plug(const char* chip);
KX_API int KXSIM_Unplug(void);

/* Sets (on != 0) or clears the chip's own status bits in register reg (1-based). */
KX_API int KXSIM_SetStatusBits(int reg, unsigned mask, int on);

/* The register's content as the chip holds it, or -1; sets it whole, fault
   bits included, as if the chip had come to hold that value. */
KX_API int KXSIM_GetRegister(int reg);
KX_API int KXSIM_SetRegister(int reg, unsigned value);

/* The next call of the named kit operation does nothing and returns status.
   The operations that return a status can fail so: "KXU_Init",
   "KXU_InitWnd", "KXU_UninitWnd", "KXU_SetInterface", "KXU_GetDeviceInfo",
   "KXU_Transfer" and "KXU_ResetDevice"; any other name is refused (-1). */
KX_API int KXSIM_FailNext(const char* operation, KX_STATUS status);

/* The next IN transfer moves nothing and ends at once with KX_STATUS_TIMEOUT. */
KX_API int KXSIM_DropNextReply(void);

/* IN transfers move at most bytes bytes from now on; a negative value lifts
   the limit. */
KX_API int KXSIM_SetReplyLength(int bytes);

/* Byte 5 of the bridge's identify reply (its set-up mode); a negative value
   leaves the reply 5 bytes short, so byte 5 never arrives. */
KX_API int KXSIM_SetMode(int byte5);

/* The count byte of the chip's read reply: 0 = n, 1 = n + 1, -1 = what the
   chip's panel accepts. */
KX_API int KXSIM_SetCount(int plusOne);

/* Back to the state the environment describes (KX_SIM_CHIP, KX_SIM_MODE,
   KX_SIM_COUNT, KX_SIM_FRAMES): board plugged or not, no injected failure. */
KX_API int KXSIM_Reset(void);

/* How many kit handles are live (initialised and not yet released). */
KX_API int KXSIM_KitHandles(void);

#ifdef __cplusplus
}
#endif

#endif /* KX_SIM_H */
