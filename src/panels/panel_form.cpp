#include "panel_form.h"

#include <cmath>
#include <optional>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "classic_palette.h"
#include "busy_guard.h"
#include "forms.h"
#include "frm_startup.h"
#include "generic_usb_lib.h"
#include "lnbapps.h"
#include "message_box.h"
#include "shape_indicator.h"
#include "vb_types.h"

namespace brelgo {

// The panel's top-level window; its close requests go to the form.
class PanelForm::Window final : public QWidget {
public:
    explicit Window(PanelForm& form) : form_(form) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        bool cancel = false;
        // A close from the title bar or the system comes spontaneously; one
        // from the program's own code does not.
        form_.windowClosing(cancel, event->spontaneous() ? 0 : 1);
        event->setAccepted(!cancel);
    }

private:
    PanelForm& form_;
};

PanelForm::PanelForm(const PanelDesign& design) : design_(design)
{
    setObjectName(QString::fromLatin1(design.formName));
}

void PanelForm::Show()
{
    if (!window_) {
        window_ = new Window(*this);
        buildWindow();
        bindControls();
        connectHandlers();
        Form_Load();
        if (design_.centred) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            window_->move(screen.center() - window_->rect().center());
        } else {
            window_->move(0, 0);
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool PanelForm::Unload()
{
    if (!window_)
        return true;
    window_->close();
    return !window_;
}

void PanelForm::windowClosing(bool& cancel, int unloadMode)
{
    Form_QueryUnload(cancel, unloadMode);
    if (cancel)
        return;
    // From here on the panel counts as unloaded; the widget itself goes
    // once the close is through.
    window_ = nullptr;
    bound_ = Bound{};
    Form_Unload();
}

void PanelForm::Form_Load()
{
    ActivePanel = this;
    InitGlobals();
    paint("ShpAttach", ColorLightRed);
    paint("ShpHandleStatus", ColorLightRed);
    setText("txthDriver", QStringLiteral("Not Initialized"));
}

void PanelForm::Form_QueryUnload(bool& cancel, int /*unloadMode*/)
{
    // An open that is still running would go on without its window and
    // leave the connection open with no way to close it. A request that
    // comes while an earlier refusal is still to be read is refused too.
    if (!(UsbOpen || opening_ || refusalPending_))
        return;
    cancel = true;
    if (refusalPending_)
        return;
    // The box waits outside the window's close handling: a box shown from
    // inside it lets the window system's next close request through as part
    // of the close under way, and the window would go with the connection
    // still open. It also waits for the handler or box under way, so that
    // boxes come one at a time; by its turn the connection may be closed,
    // and then there is nothing to tell.
    refusalPending_ = true;
    RunWhenIdle(this, [this] {
        if (UsbOpen)
            MsgBox(QStringLiteral("Form will not close until USB Connection is closed. Click Close Device"));
        refusalPending_ = false;
    });
}

void PanelForm::Form_Unload()
{
    frmStartup().Show();
}

void PanelForm::AppExit()
{
    Unload();
    frmStartup().Show();
}

void PanelForm::CmdClearLog_Click()
{
    if (!bound_.txtLog)
        return;
    bound_.txtLog->clear();
    bound_.txtLog->viewport()->repaint();
}

void PanelForm::WriteLog(const QString& text, const QString& separator)
{
    // A line for a window that is not loaded has nowhere to go.
    if (bound_.txtLog)
        AppendText(bound_.txtLog, text, separator, false);
}

void PanelForm::LogError(const QString& text)
{
    WriteLog(text, QString::fromLatin1(kCrLf));
}

void PanelForm::TRACE(const QString& text)
{
    WriteLog(text, QString::fromLatin1(kCrLf));
}

void PanelForm::WriteLogHex(const QVariant& value, const QString& separator)
{
    // A text reads as a number the way BASIC's numeric test reads it: blanks
    // around it, an &H or &O literal, or a number in the program's locale,
    // its group separator included ("1,000" in English).
    const auto readNumber = [&value]() -> std::optional<double> {
        bool isNumber = false;
        if (value.typeId() != QMetaType::QString) {
            const double number = value.toDouble(&isNumber);
            return isNumber ? std::optional(number) : std::nullopt;
        }
        const QString text = value.toString().trimmed();
        if (text.size() > 2 && text.front() == QLatin1Char('&')) {
            const QChar kind = text.at(1).toUpper();
            if (kind == QLatin1Char('H') || kind == QLatin1Char('O')) {
                // A literal is the bit pattern it spells, up to 32 bits: the
                // log then shows the digits as written. (BASIC reads &HFFFF
                // as the 16-bit -1, whose hexadecimal form is FFFF as well.)
                const int base = kind == QLatin1Char('H') ? 16 : 8;
                std::uint64_t number = 0;
                for (const QChar c : QStringView(text).mid(2)) {
                    const char16_t u = c.toUpper().unicode();
                    const int digit = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'Z' ? 10 + u - u'A' : base;
                    if (digit >= base)
                        return std::nullopt;
                    number = number * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
                    if (number > 0xFFFF'FFFFu)
                        return std::nullopt;
                }
                return static_cast<double>(number);
            }
        }
        const double number = QLocale().toDouble(text, &isNumber);
        return isNumber ? std::optional(number) : std::nullopt;
    };

    const std::optional<double> number = readNumber();
    // Whole numbers, negatives as their 32-bit two's complement; whatever
    // lies outside 32 bits has no such form.
    const double whole = number ? std::nearbyint(*number) : 0.0;
    if (!number || !std::isfinite(*number) || whole < -2147483648.0 || whole > 4294967295.0) {
        LogError(QStringLiteral("WriteLogHex error: input num is not a number"));
        return;
    }
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(whole));
    WriteLog(QString::number(bits, 16).toUpper(), separator);
}

QWidget* PanelForm::control(const QString& name) const
{
    return window_ ? window_->findChild<QWidget*>(name) : nullptr;
}

void PanelForm::toggleBit(QPushButton* button, int reg, int bit)
{
    const std::uint8_t setMask = static_cast<std::uint8_t>(1u << bit);
    button->setText(button->text().toInt() == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    if (button->text().toInt() == 1)
        RegImage[reg] |= setMask;
    else
        RegImage[reg] &= static_cast<std::uint8_t>(~setMask);
}

}  // namespace brelgo

namespace brelgo {

template <typename Widget>
Widget* PanelForm::find(const char* name) const
{
    return window_ ? window_->findChild<Widget*>(QLatin1String(name)) : nullptr;
}

// The setters below find their control afresh: a yield can unload the panel
// under a running procedure, which then goes on without its window.
void PanelForm::setText(const char* name, const QString& text) const
{
    if (QWidget* c = find(name))
        c->setProperty("text", text);
}

void PanelForm::setEnabled(const char* name, bool enabled) const
{
    if (QWidget* c = find(name))
        c->setEnabled(enabled);
}

void PanelForm::paint(const char* shape, double colour) const
{
    if (auto* s = find<ShapeIndicator>(shape))
        s->setFillColor(QBColor(static_cast<std::int16_t>(colour)));
}

void PanelForm::setTimer(const char* name, bool running) const
{
    if (auto* t = find<QTimer>(name)) {
        if (running)
            t->start();
        else
            t->stop();
    }
}

std::uint32_t PanelForm::windowValue() const
{
    return window_ ? static_cast<std::uint32_t>(window_->winId()) : 0;
}

void PanelForm::bindControls()
{
    bound_ = Bound{};
    bound_.txtLog = find<LogBox>("txtLog");
    bound_.txthDriver = find<QLineEdit>("txthDriver");
    bound_.shpHandleStatus = find<ShapeIndicator>("ShpHandleStatus");
    bound_.shpAttach = find<ShapeIndicator>("ShpAttach");
    for (int k = 1; k <= design_.registerCount(); ++k) {
        const RegisterDesign& reg = design_.registers[static_cast<std::size_t>(k - 1)];
        for (int bit = 0; bit < 8; ++bit) {
            if ((reg.decoded >> bit) & 1)
                bound_.bitBoxes[k][bit] = find<QLineEdit>(reg.box(bit));
        }
        bound_.byteBoxes[k] = find<QLineEdit>(reg.byteBox);
    }
    for (const EnableEntry& e : design_.openList)
        bound_.openList.emplace_back(find<QPushButton>(e.button), e.enabled);
    for (const char* name : design_.closeList)
        bound_.closeList.push_back(find<QPushButton>(name));
    for (const char* name : {"cmdClose", "cmdConfigIo", "cmdWriteIo", "cmdReadIo", "cmdWriteI2C", "cmdReadI2C"})
        bound_.commonButtons.push_back(find<QPushButton>(name));
}

void PanelForm::connectHandlers()
{
    const auto onClick = [this](const char* name, void (PanelForm::*handler)()) {
        connect(find<QPushButton>(name), &QPushButton::clicked, this, handler);
    };
    // Clicks that use the link wait while another handler runs; see busy_guard.h.
    const auto onGuardedClick = [this](const char* name, void (PanelForm::*handler)()) {
        QPushButton* button = find<QPushButton>(name);
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { RunClick(button, [this, handler] { (this->*handler)(); }); });
    };
    onClick("CmdClearLog", &PanelForm::CmdClearLog_Click);
    onGuardedClick("cmdOpen", &PanelForm::cmdOpen_Click);
    onGuardedClick("cmdClose", &PanelForm::cmdClose_Click);
    onGuardedClick("cmdWriteI2C", &PanelForm::cmdWriteI2c_Click);
    onGuardedClick("cmdReadI2C", &PanelForm::cmdReadI2c_Click);
    onClick("cmdListen", &PanelForm::cmdListen_Click);
    onClick("cmdStopListen", &PanelForm::cmdStopListen_Click);
    connect(find<QTimer>("tmrUSBcheck"), &QTimer::timeout, this, &PanelForm::tmrUSBcheck_Timer);
    // A tick that finds another handler running, or a message box open, is
    // skipped rather than stacked.
    connect(find<QTimer>("tmrDetect"), &QTimer::timeout, this, [this] {
        if (!ProgramBusy())
            tmrDetect_Timer();
    });
}

}  // namespace brelgo
