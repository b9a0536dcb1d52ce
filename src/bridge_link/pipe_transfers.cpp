/*
 * Moves one frame over the kit in either direction through a single routine, with a Direction
 * record supplying the read flag and the texts for each outcome. It relies on shared state set
 * beforehand: DeviceAttached, AttachCtx, XferPipe, XferLength and XferBuf. It first refreshes
 * ActiveAltSetting from the kit's device record and lets SetPipesInfo judge it, then transfers
 * under a BusyScope. The results are left in LastStatus and XferDone and are reported through the
 * host's log or a message box.
 */
#include "pipe_transfers.h"

#include <algorithm>
#include <cstring>

#include "busy_guard.h"
#include "generic_usb_lib.h"
#include "kdxsys.h"
#include "link_host.h"
#include "lnbapps.h"
#include "message_box.h"

namespace brelgo {
namespace {

// Time-out, in milliseconds, handed to every KXU_Transfer call.
constexpr std::uint32_t kTimeoutMs = 1000;

// Where the two directions differ.
struct Direction {
    bool read;
    const char* notOpened;
    const char* infoFailed;
    const char* progress;
    const char* transferFailed;
    const char* failed;
};

// Each text that ends in "&H" is followed by a hexadecimal value built with Hex().
constexpr Direction kWrite{false, "Write GPIOPipe .. USB Not opened", "WritePipe: KXU_GetDeviceInfo() failed:",
                           "Writing to pipe &H", "WritePipe: KXU_Transfer() failed: error &H", "Write Pipe failed"};
constexpr Direction kRead{true, "ReadPipe .. USB Not opened", "ReadPipe: KXU_GetDeviceInfo() failed:",
                          "Reading from pipe &H", "ReadPipe: KXU_Transfer() failed: error &H", "Read Pipe failed"};

QString crlf()
{
    return QString::fromLatin1(kCrLf);
}

// Copies the active alternate setting out of the kit's record, as it is
// now; an incomplete record leaves a setting without pipes.
void refreshActiveAltSetting(const DeviceRecord* record)
{
    // Works on copies, so ActiveAltSetting ends up holding values rather than pointing into the
    // kit's memory.
    DeviceRecord device{};
    std::memcpy(&device, record, sizeof device);
    InterfaceRecord iface{};
    if (device.pActiveInterface)
        std::memcpy(&iface, device.pActiveInterface, sizeof iface);
    // Cleared first, so a missing interface or setting leaves an empty setting instead of the
    // previous device's pipes.
    ActiveAltSetting = AltSetting{};
    if (device.pActiveInterface && iface.pActiveAltSetting)
        std::memcpy(&ActiveAltSetting, iface.pActiveAltSetting, sizeof ActiveAltSetting);
}

void transfer(LinkHost& host, const Direction& d)
{
    if (!DeviceAttached) {
        MsgBox(QString::fromLatin1(d.notOpened));
        return;
    }
    // The handle is taken from the attach context again on every call.
    hDevice = AttachCtx.DeviceHandle;
    const DeviceRecord* record = nullptr;
    LastStatus = kdxsys::KXU_GetDeviceInfo(hDevice, &record);
    // A nonzero status and a null record both end here; a read shows a box, while a write only
    // logs the error.
    if (LastStatus != 0 || !record) {
        const QString text = QString::fromLatin1(d.infoFailed) + crlf() + QStringLiteral("error &H") +
                             Hex(LastStatus) + QStringLiteral(" (") + StatusToText(LastStatus) + QStringLiteral(")") +
                             crlf();
        if (d.read)
            MsgBox(text);
        else
            host.LogError(text);
        return;
    }
    refreshActiveAltSetting(record);
    // If SetPipesInfo returns false, no transfer happens and only the final failure line is
    // logged.
    if (SetPipesInfo(ActiveAltSetting, Pipes)) {
        // The kit moves XferLength bytes at the buffer: never let it run
        // past a buffer that a caller sized short.
        if (XferBuf.size() < static_cast<std::size_t>(std::max(XferLength, 0)))
            XferBuf.resize(static_cast<std::size_t>(XferLength));
        // A length of zero or below passes a null buffer and a count of 0; for example, XferLength
        // -3 gives max(-3, 0) = 0.
        void* buffer = XferLength > 0 ? XferBuf.data() : nullptr;
        {
            // The frame stays this transfer's across the yield.
            BusyScope busy;
            if (!d.read)
                Yield();
            // The third argument is 1 for a read and 0 for a write.
            LastStatus = kdxsys::KXU_Transfer(hDevice, XferPipe, d.read ? 1 : 0, 0, buffer,
                                              static_cast<std::uint32_t>(std::max(XferLength, 0)), &XferDone,
                                              nullptr, kTimeoutMs);
        }
        // On success two log lines are written and the final failure line is skipped; a failed
        // transfer logs its status and then falls through to d.failed.
        if (LastStatus == 0) {
            host.WriteLog(QString::fromLatin1(d.progress) + Hex(XferPipe) + QStringLiteral(" ..."), crlf());
            host.WriteLog(QStringLiteral("Transferred ") + QString::number(XferDone) + QStringLiteral(" bytes."),
                          crlf());
            return;
        }
        host.WriteLog(QString::fromLatin1(d.transferFailed) + Hex(LastStatus) + QStringLiteral(" (") +
                          StatusToText(LastStatus) + QStringLiteral(")"),
                      crlf());
    }
    host.LogError(QString::fromLatin1(d.failed));
}

}  // namespace

void WritePipe(LinkHost& host)
{
    transfer(host, kWrite);
}

void ReadPipe(LinkHost& host)
{
    transfer(host, kRead);
}

}  // namespace brelgo
