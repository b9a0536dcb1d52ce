// Opening and closing a panel's connection, the two arrangements of its
// buttons, and the two timers that keep its display current and poll the chip.
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include "busy_guard.h"
#include "classic_palette.h"
#include "connection.h"
#include "lnbapps.h"
#include "panel_form.h"
#include "shape_indicator.h"

namespace brelgo {

// The busy guard makes clicks that arrive meanwhile wait, and opening_ is true only until this
// handler returns.
void PanelForm::cmdOpen_Click()
{
    BusyScope busy;
    const QScopedValueRollback opening(opening_, true);
    Connect_Usb(*this);
    EnableRegisterButtons(true);
    setTimer("tmrUSBcheck", true);
    if (design_.openShowsAttachState)
        showAttachState(QStringLiteral("Not initialized"));
    if (window_) {
        window_->setWindowTitle(QStringLiteral("generic_usb - ") +
                                QString::number(static_cast<std::int32_t>(hDevice)) + QLatin1Char('0'));
    }
    // RegImage is filled from slot 1: slot k takes defaults[k - 1], so with three registers slots
    // 1 to 3 get defaults 0 to 2, and cmdWriteI2c_Click then writes them to the chip.
    for (int k = 1; k <= design_.registerCount(); ++k)
        RegImage[k] = design_.defaults[static_cast<std::size_t>(k - 1)];
    cmdWriteI2c_Click();
    for (const CaptionReset& reset : design_.openCaptions)
        setText(reset.button, QLatin1String(reset.caption));
}

// Both timers stop before the disconnect; afterwards both indicators are painted light red
// whatever the attach state.
void PanelForm::cmdClose_Click()
{
    BusyScope busy;
    setTimer("tmrDetect", false);
    setTimer("tmrUSBcheck", false);
    Disconnect_USB(*this);
    EnableRegisterButtons(false);
    if (window_)
        window_->setWindowTitle(QStringLiteral(" - no device"));
    setText("txthDriver", QStringLiteral("Not Initialized"));
    paint("ShpHandleStatus", ColorLightRed);
    paint("ShpAttach", ColorLightRed);
}

// cmdOpen is enabled exactly when the register buttons are not. On open, each openList button
// takes its own listed state; on close, every closeList button is disabled. Without a window
// nothing changes.
void PanelForm::EnableRegisterButtons(bool on)
{
    if (!window_)
        return;
    setEnabled("cmdOpen", !on);
    for (QPushButton* b : bound_.commonButtons)
        b->setEnabled(on);
    if (on) {
        for (const auto& [b, enabled] : bound_.openList)
            b->setEnabled(enabled);
    } else {
        for (QPushButton* b : bound_.closeList)
            b->setEnabled(false);
    }
}

// The handle box and both indicators as the attach state has them.
void PanelForm::showAttachState(const QString& detachedText)
{
    if (!window_)
        return;
    const bool attached = DeviceAttached;
    const QColor colour = QBColor(static_cast<std::int16_t>(attached ? ColorLightGreen : ColorLightRed));
    bound_.txthDriver->setText(attached ? HandleText(hDriver) : detachedText);
    bound_.shpHandleStatus->setFillColor(colour);
    bound_.shpAttach->setFillColor(colour);
}

void PanelForm::tmrUSBcheck_Timer()
{
    showAttachState(QStringLiteral("Not initialized"));
}

// Buttons stay enabled only if the board was attached before the read-back and still is after it.
void PanelForm::tmrDetect_Timer()
{
    BusyScope busy;
    if (DeviceAttached) {
        CheckDevice();
        // The read-back yields: the board may have left meanwhile.
        if (DeviceAttached) {
            EnableRegisterButtons(true);
            return;
        }
    }
    EnableRegisterButtons(false);
}

void PanelForm::CheckDevice()
{
    if (DeviceAttached)
        cmdReadI2c_Click();
}

// cmdListen and cmdStopListen are kept opposite, so only starting or only stopping the poll can be
// pressed.
void PanelForm::cmdListen_Click()
{
    setTimer("tmrDetect", true);
    setEnabled("cmdListen", false);
    setEnabled("cmdStopListen", true);
}

void PanelForm::cmdStopListen_Click()
{
    setTimer("tmrDetect", false);
    setEnabled("cmdListen", true);
    setEnabled("cmdStopListen", false);
}

}  // namespace brelgo
