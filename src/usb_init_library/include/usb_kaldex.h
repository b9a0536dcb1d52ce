/* USB_kaldex: initialises and releases the Kaldex USB driver kit (KX_UTILS)
 * for a program that brings its own match table and event table.
 *
 * Link with -lUSB_kaldex -lKX_UTILS and a run path to the folder that holds
 * them (-Wl,-rpath,<prefix>/lib), or load libUSB_kaldex.so and look the two
 * functions up; both have C linkage and plain names. Both kit functions are
 * bound when the library is loaded.
 *
 * Widths: the status, the handle, the count and the options are 32 bits;
 * the addresses are native pointers (64 bits on a 64-bit system). There are
 * no ordinals and no separate calling convention: both functions use the
 * platform's one C calling convention.
 *
 * Events: the kit never calls back from a thread of its own. After USB_INIT
 * the caller watches KXU_GetEventDescriptor() in its event loop and calls
 * KXU_DispatchEvents() on its own thread when it becomes readable; that runs
 * the attach and detach callbacks of the event table on that thread. Both
 * functions, and the records below, come from kx_utils.h.
 */
#ifndef USB_KALDEX_H
#define USB_KALDEX_H

#include <stdint.h>

#include "kx_utils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Initialises the kit: *phDriver receives the kit handle, matches points at
   count entries of the match table, events at the event table, options is
   the kit's options word (bit 0: report devices already present). Returns
   the kit's status unchanged, 0 on success. No argument is checked here:
   every value goes to the kit as it is. */
KX_STATUS USB_INIT(KX_HANDLE* phDriver, const KxDeviceMatch* matches, uint32_t count,
                   const KxEventTable* events, uint32_t options);

/* Releases a kit handle that USB_INIT delivered; any other value is handed
   to the kit all the same. Before it returns, the event table's detach
   callback runs on the calling thread for every device that the attach
   callback accepted and whose removal has not yet been dispatched. */
void USB_UNINIT(KX_HANDLE hDriver);

#ifdef __cplusplus
}
#endif

#endif /* USB_KALDEX_H */
