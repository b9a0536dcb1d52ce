// The link's side of the driver kit: the kit's operations, bound by name at
// the first call, and the utilities around them.
#pragma once

#include <cstdint>

#include <QString>

#include "kx_utils.h"
#include "vb_types.h"

namespace brelgo {

// The USB connection is open: set by an open whose kit initialisation
// succeeded, cleared only by closing the connection.
extern Bool16 UsbOpen;

// The kit's text for a status, up to its first NUL.
QString StatusToText(std::uint32_t status);

// Releases the kit handle as an operating-system handle. Ours is a number the
// kit hands out, not a descriptor of this process, so there is nothing to close.
void CloseDriverHandle(std::int32_t handle);

namespace kdxsys {

// The status of a kit call that could not be made because KX_UTILS or the
// operation is missing; StatusToText says which.
inline constexpr std::uint32_t kKitUnavailable = 0xE0000001u;

// The kit's operations. Each binds KX_UTILS on first use; the first bind
// also hooks the kit's events into the event loop, so that the attach and
// detach callbacks run while the program processes its messages.
KX_STATUS KXU_InitWnd(std::int32_t* phDriver, const KxDeviceMatch* matches, std::uint32_t count,
                      const KxEventTable* events, std::uint32_t options, std::uint32_t window);
KX_STATUS KXU_UninitWnd(std::int32_t hDriver);
KX_STATUS KXU_SetInterface(std::uint32_t hDevice, std::uint32_t interfaceNum, std::uint32_t altSetting);
KX_STATUS KXU_GetDeviceInfo(std::uint32_t hDevice, const KxDeviceRecord** ppRecord);
KX_STATUS KXU_Transfer(std::uint32_t hDevice, std::uint32_t pipe, std::uint32_t readFlag, std::uint32_t options,
                       void* buffer, std::uint32_t length, std::uint32_t* pDone, const void* setupPacket,
                       std::uint32_t timeoutMs);
KX_STATUS KXU_ResetDevice(std::uint32_t hDevice, std::uint32_t options);

// Binds the kit from another file name instead of the usual one; only
// before the first kit call. For tests.
void useKitLibrary(const char* fileName);

}  // namespace kdxsys
}  // namespace brelgo
