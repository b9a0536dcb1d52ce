// Program-wide state of the link: one set for the whole run, read and written
// directly by the link procedures and the panels. Nothing resets it when a
// panel closes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

#include "bridge_board.h"
#include "kdxsys.h"
#include "kx_utils.h"
#include "vb_types.h"

namespace brelgo {

class LinkHost;

// The program's attach record; the kit sees only its address, as the user
// data of UsbEvents, and hands it back to both callbacks.
struct AttachContext {
    std::int32_t InterfaceNum;      // interface the attach callback selects
    std::int32_t AlternateSetting;  // alternate setting it selects
    std::uint32_t DeviceHandle;     // device the program holds; 0 = none
    std::int32_t Reserved;
    std::uint32_t Status;           // status of the last interface selection
};
static_assert(sizeof(AttachContext) == 20);
static_assert(offsetof(AttachContext, InterfaceNum) == 0);
static_assert(offsetof(AttachContext, AlternateSetting) == 4);
static_assert(offsetof(AttachContext, DeviceHandle) == 8);
static_assert(offsetof(AttachContext, Reserved) == 12);
static_assert(offsetof(AttachContext, Status) == 16);

// The kit's records under the program's names.
using DeviceMatch = KxDeviceMatch;
using EventTable = KxEventTable;
using DeviceRecord = KxDeviceRecord;
using InterfaceRecord = KxInterfaceRecord;
using AltSetting = KxAltSetting;
using PipeInfo = KxPipeInfo;

static_assert(sizeof(DeviceMatch) == 9);
static_assert(offsetof(DeviceMatch, VendorId) == 0);
static_assert(offsetof(DeviceMatch, ProductId) == 2);
static_assert(offsetof(DeviceMatch, DeviceClass) == 4);
static_assert(offsetof(DeviceMatch, DeviceSubClass) == 5);
static_assert(offsetof(DeviceMatch, InterfaceClass) == 6);
static_assert(offsetof(DeviceMatch, InterfaceSubClass) == 7);
static_assert(offsetof(DeviceMatch, InterfaceProtocol) == 8);

// A 64-bit program: the event table holds four native pointers.
static_assert(sizeof(EventTable) == 4 * sizeof(void*));
static_assert(offsetof(EventTable, pfAttach) == 0);
static_assert(offsetof(EventTable, pfDetach) == sizeof(void*));
static_assert(offsetof(EventTable, pfPowerChange) == 2 * sizeof(void*));
static_assert(offsetof(EventTable, pUserData) == 3 * sizeof(void*));
static_assert(sizeof(PipeInfo) == 20);

// The bridge board's USB identifiers.
inline constexpr std::int16_t kBridgeVendorId = static_cast<std::int16_t>(BRIDGE_VENDOR_ID);
inline constexpr std::int16_t kBridgeProductId = static_cast<std::int16_t>(BRIDGE_PRODUCT_ID);

extern Bool16 DeviceAttached;     // the kit reported the board and the program holds it
extern std::int32_t BridgeMode;   // 0, 1 or 2, from the bridge's identify reply
extern std::int32_t hDriver;      // kit handle from the kit's initialise call
extern std::uint32_t hDevice;     // device handle, copied from AttachCtx before use
extern std::uint32_t LastStatus;  // status of the last initialise, device information or transfer
extern std::int16_t UsbVendorId;
extern std::int16_t UsbProductId;
extern AttachContext AttachCtx;
extern DeviceMatch UsbMatch;
extern EventTable UsbEvents;
extern const DeviceRecord* DevInfoPtr;  // set by the open's device-information call; not used further
extern AltSetting ActiveAltSetting;     // refreshed before every transfer
extern std::vector<PipeInfo> Pipes;
extern std::uint32_t SetupPacket;       // always 0: no transfer carries a setup packet

// The transfer block: the one slot through which every frame passes. A caller
// sets pipe and length, re-dimensions XferBuf (fresh and zero-filled), fills
// an outgoing frame, then writes or reads the pipe.
extern std::uint32_t XferPipe;
extern std::int32_t XferLength;
extern std::uint32_t XferDone;     // bytes the last transfer moved; only logged
extern std::vector<std::uint8_t> XferBuf;

// The chip panel that loaded last; the kit callbacks paint its ShpAttach.
extern LinkHost* ActivePanel;

// Colour indexes into the classic 16-colour palette; 0 until a panel loads.
extern double ColorBlack;
extern double ColorLightBlue;
extern double ColorLightGreen;   // open, attached
extern double ColorLightRed;     // closed, detached, refused
extern double ColorGreen;
extern double ColorBrightWhite;
extern double ColorGray;

// A leftover set-up text that InitGlobals writes and nothing reads.
extern std::array<QString, 101> SetupFileLines;

// Sets the colour indexes (again) and the leftover set-up lines; every chip
// panel calls it when it loads.
void InitGlobals();

// Re-dimensions XferBuf to XferLength bytes, fresh and zero-filled.
void RedimXferBuf();

// Processes pending window messages once: kit callbacks, timer ticks and
// clicks can run inside.
void Yield();

// A handle as the panels show it: decimal, a leading blank when not negative.
QString HandleText(std::int32_t handle);

// A status or pipe number in upper-case hexadecimal without leading zeros.
QString Hex(std::uint32_t value);

}  // namespace brelgo
