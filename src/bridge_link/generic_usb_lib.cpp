/*
 * Link helpers shared by the panels and the kit. They cover the palette lookup, the log append,
 * copying pipe records, filling the event table, and the attach and detach callbacks, which the
 * kit calls with AttachCtx as user data. The callbacks keep DeviceAttached and
 * AttachCtx.DeviceHandle in step and paint ShpAttach on ActivePanel when one is loaded. The
 * diagnostic hooks are empty.
 */
#include "generic_usb_lib.h"

#include <cstring>

#include <QWidget>

#include "classic_palette.h"
#include "kdxsys.h"
#include "link_host.h"

namespace brelgo {

QColor QBColor(int n)
{
    static constexpr QRgb kPalette[16] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    // Only the low four bits pick the colour: 18 gives entry 2, and -1 gives entry 15.
    return QColor::fromRgb(kPalette[n & 15]);
}

void AppendText(LogBox* box, const QString& text, const QString& separator, bool clear)
{
    if (clear)
        box->clear();
    box->insertText(text);
    box->insertText(separator);
    box->moveCaretToEnd();
}

bool SetPipesInfo(AltSetting& alt, std::vector<PipeInfo>& pipes)
{
    // Byte 4 of a standard USB interface descriptor is its endpoint count, bNumEndpoints. Here it
    // is taken as the number of records in pPipes.
    const int n = alt.InterfaceDescriptor[4];
    if (n == 0) {
        LibLog(QStringLiteral("SetPipesInfo: the alternate setting has no pipes"), QString::fromLatin1(kCrLf));
        return false;
    }
    pipes.assign(static_cast<std::size_t>(n), PipeInfo{});
    for (int i = 0; i < n; ++i)
        std::memcpy(&pipes[static_cast<std::size_t>(i)], alt.pPipes + i, sizeof(PipeInfo));
    return true;
}

void FillEventTable(EventTable& table, KxAttachCallback attach, KxDetachCallback detach)
{
    table.pfAttach = attach;
    table.pfDetach = detach;
}

void LibLog(const QString&, const QString&) {}
void LibTrace(const QString&) {}
void AttachDone(bool) {}

void PaintActivePanel(const char* shape, double colour)
{
    if (!ActivePanel)
        return;
    if (QWidget* target = ActivePanel->control(QLatin1String(shape)))
        target->setProperty("FillColor", QBColor(static_cast<std::int16_t>(colour)));
}

std::int32_t DeviceAttach(std::uint32_t hDevice, const DeviceRecord* record, void* userData)
{
    AttachContext& ctx = *static_cast<AttachContext*>(userData);
    if (ctx.DeviceHandle != 0) {
        // A board is still recorded: the one reported now takes its place.
        LibTrace(QStringLiteral("DeviceAttach: replacing device handle %1").arg(ctx.DeviceHandle));
        DeviceAttached = kFalse;
        PaintActivePanel("ShpAttach", ColorLightRed);
    }
    ctx.DeviceHandle = hDevice;
    // The interface and setting are the ones Connect_Usb stored in the context, both 0.
    ctx.Status = kdxsys::KXU_SetInterface(hDevice, static_cast<std::uint32_t>(ctx.InterfaceNum),
                                          static_cast<std::uint32_t>(ctx.AlternateSetting));
    Bool16 result;
    if (ctx.Status != 0) {
        LibTrace(QStringLiteral("DeviceAttach: KXU_SetInterface failed for device %1").arg(hDevice));
        // The handle is cleared so that Connect_Usb reads 0 and no half-set device is kept.
        ctx.DeviceHandle = 0;
        DeviceAttached = kFalse;
        result = kFalse;
    } else {
        const auto* d = record ? record->DeviceDescriptor : nullptr;
        // Bytes 8–11 of a device descriptor are idVendor and idProduct, little-endian. For
        // example, d[8]=0x34 and d[9]=0x12 give 0x1234, printed as "1234".
        LibTrace(QStringLiteral("DeviceAttach: device %1 (%2:%3) attached")
                     .arg(hDevice)
                     .arg(d ? (d[8] | d[9] << 8) : 0, 4, 16, QLatin1Char('0'))
                     .arg(d ? (d[10] | d[11] << 8) : 0, 4, 16, QLatin1Char('0')));
        DeviceAttached = kTrue;
        PaintActivePanel("ShpAttach", ColorLightGreen);
        result = kTrue;
    }
    LibLog(QString(), QString::fromLatin1(kCrLf));
    AttachDone(true);
    return result;
}

void DeviceDetach(std::uint32_t hDevice, void* userData)
{
    AttachContext& ctx = *static_cast<AttachContext*>(userData);
    DeviceAttached = kFalse;
    PaintActivePanel("ShpAttach", ColorLightRed);
    LibTrace(QStringLiteral("DeviceDetach: device %1 detached").arg(hDevice));
    // Clearing the handle keeps the next attach from being treated as a replacement.
    ctx.DeviceHandle = 0;
}

}  // namespace brelgo
