/*
 * Opens and closes the bridge board's connection for one panel, reached through LinkHost.
 * Connect_Usb fills the match record and the event table for the bridge's vendor and product ids,
 * starts the kit, and yields so the attach callback can put the device handle into AttachCtx. It
 * then reads the device info, sets UsbOpen, runs init_serial, hides the notice and paints the
 * handle indicator. Disconnect_USB resets the device, releases the driver, clears UsbOpen and, if
 * the host wants it, paints both indicators red. Both work on the program-wide slots UsbOpen,
 * hDriver, hDevice and LastStatus.
 */
#include "connection.h"

#include <QVariant>
#include <QWidget>

#include "bridge_setup.h"
#include "classic_palette.h"
#include "generic_usb_lib.h"
#include "kdxsys.h"
#include "link_host.h"
#include "lnbapps.h"
#include "message_box.h"

namespace brelgo {
namespace {

QString crlf()
{
    return QString::fromLatin1(kCrLf);
}

// The panel's controls are reached by name; a panel unloaded in the middle
// of an open has none, and the open goes on without them.
void setControl(LinkHost& host, const char* name, const char* property, const QVariant& value)
{
    if (QWidget* c = host.control(QLatin1String(name)))
        c->setProperty(property, value);
}

// colour is a palette index held as a double; it is narrowed to int16, then QBColor keeps its low
// four bits.
void paint(LinkHost& host, const char* shape, double colour)
{
    setControl(host, shape, "FillColor", QBColor(static_cast<std::int16_t>(colour)));
}

}  // namespace

void Connect_Usb(LinkHost& host)
{
    if (UsbOpen) {
        host.WriteLog(QStringLiteral("Device is already Open"), crlf());
        return;
    }
    UsbVendorId = kBridgeVendorId;
    UsbProductId = kBridgeProductId;
    UsbMatch.VendorId = static_cast<std::uint16_t>(UsbVendorId);
    UsbMatch.ProductId = static_cast<std::uint16_t>(UsbProductId);
    AttachCtx.InterfaceNum = 0;
    AttachCtx.AlternateSetting = 0;
    FillEventTable(UsbEvents, DeviceAttach, DeviceDetach);
    // The kit hands this pointer to DeviceAttach and DeviceDetach, which record the board's handle
    // in AttachCtx.
    UsbEvents.pUserData = &AttachCtx;
    host.WriteLog(QStringLiteral("Please verify that the device is attached...") + crlf(), crlf());
    Yield();

    // The driver handle is shown before the status is tested. On failure the open returns with
    // UsbOpen still false, so a later click starts it over.
    LastStatus = kdxsys::KXU_InitWnd(&hDriver, &UsbMatch, 1, &UsbEvents, 1, host.windowValue());
    setControl(host, "txthDriver", "text", HandleText(hDriver));
    if (LastStatus != 0) {
        setControl(host, "cbNoc", "text", QStringLiteral("USB Board won't intialize"));
        host.LogError(QStringLiteral("Form_Activate(): Failed to initialize USB driver: error &H") + Hex(LastStatus) +
                      crlf() + QStringLiteral("(") + StatusToText(LastStatus) + QStringLiteral(")"));
        return;
    }
    // The kit reports a board already plugged in during these yields.
    for (int i = 0; i < 10; ++i)
        Yield();
    // This is whatever the attach callback stored during the yields: 0 if no board was reported or
    // KXU_SetInterface failed.
    hDevice = AttachCtx.DeviceHandle;
    LastStatus = kdxsys::KXU_GetDeviceInfo(hDevice, &DevInfoPtr);
    // A failed info read only shows a box; the open goes on.
    if (LastStatus != 0) {
        MsgBox(QStringLiteral("WriteGPIOPipe: KXU_GetDeviceInfo() failed:") + crlf() + QStringLiteral("error &H") +
               Hex(LastStatus) + QStringLiteral(" (") + StatusToText(LastStatus) + QStringLiteral(")") + crlf());
    }
    Yield();
    // From here a further Connect_Usb only logs that the device is open.
    UsbOpen = kTrue;
    init_serial(host);
    Yield();
    setControl(host, "cbNoc", "visible", false);
    paint(host, "ShpHandleStatus", ColorLightGreen);
}

void Disconnect_USB(LinkHost& host)
{
    if (!UsbOpen) {
        MsgBox(QStringLiteral("USB is already Closed"));
        return;
    }
    // With no driver handle nothing is reset or released, and UsbOpen keeps its value.
    if (hDriver <= 0)
        return;
    kdxsys::KXU_ResetDevice(hDevice, 0);
    Yield();
    CloseDriverHandle(hDriver);
    Yield();
    kdxsys::KXU_UninitWnd(hDriver);
    Yield();
    UsbOpen = kFalse;
    Yield();
    // The host decides whether closing turns the indicators red.
    if (host.disconnectPaintsIndicators()) {
        paint(host, "ShpHandleStatus", ColorLightRed);
        paint(host, "ShpAttach", ColorLightRed);
    }
    Yield();
}

}  // namespace brelgo
