// The one chip panel: every chip's window is built from its PanelDesign by
// this class, and every chip runs this code.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "link_host.h"
#include "log_box.h"
#include "panel_design.h"

class QLineEdit;
class QPushButton;

namespace brelgo {
class ShapeIndicator;
}

namespace brelgo {

class PanelForm final : public QObject, public LinkHost {
    Q_OBJECT

public:
    explicit PanelForm(const PanelDesign& design);

    const PanelDesign& design() const { return design_; }

    // The window: built from the design when loaded, gone when unloaded.
    bool isLoaded() const { return window_ != nullptr; }
    QWidget* window() const { return window_; }

    // Loads the window if it is not loaded, then shows it modeless.
    void Show();
    // Asks the window to close, as its close button does; true when it went.
    bool Unload();

    // Window events.
    void Form_Load();
    void Form_QueryUnload(bool& cancel, int unloadMode);
    void Form_Unload();

    void AppExit();
    void CmdClearLog_Click();

    // Opening and closing the connection.
    void cmdOpen_Click();
    void cmdClose_Click();
    void EnableRegisterButtons(bool on);

    // Writing the registers and reading them back.
    void cmdWriteI2c_Click();
    void cmdReadI2c_Click();

    // Polling and the indicators.
    void tmrUSBcheck_Timer();
    void tmrDetect_Timer();
    void CheckDevice();
    void cmdListen_Click();
    void cmdStopListen_Click();

    // The log.
    void WriteLog(const QString& text, const QString& separator = QString()) override;
    void LogError(const QString& text) override;
    void TRACE(const QString& text);
    void WriteLogHex(const QVariant& value, const QString& separator = QString());

    QWidget* control(const QString& name) const override;
    std::uint32_t windowValue() const override;
    bool disconnectPaintsIndicators() const override { return design_.disconnectPaintsIndicators; }

    // Member data; it outlives the window.
    std::array<std::uint8_t, kMaxRegisters + 1> RegImage{};  // RegImage[k] holds SRk
    std::array<std::uint8_t, kMaxRegisters + 1> ReadImage{};
    std::int32_t WriteByteCount = 0;
    std::int32_t ReadByteCount = 0;

private:
    class Window;

    // The controls that the hot paths write, found once per load.
    struct Bound {
        LogBox* txtLog = nullptr;
        QLineEdit* txthDriver = nullptr;  // the monitor writes these three every tick
        ShapeIndicator* shpHandleStatus = nullptr;
        ShapeIndicator* shpAttach = nullptr;
        std::array<std::array<QLineEdit*, 8>, kMaxRegisters + 1> bitBoxes{};  // [k][bit]; null: not decoded
        std::array<QLineEdit*, kMaxRegisters + 1> byteBoxes{};
        std::vector<std::pair<QPushButton*, bool>> openList;
        std::vector<QPushButton*> closeList;
        std::vector<QPushButton*> commonButtons;  // cmdClose ... cmdReadI2C, switched together
    };

    void buildWindow();
    void bindControls();
    void connectHandlers();
    void toggleBit(QPushButton* button, int reg, int bit);
    void windowClosing(bool& cancel, int unloadMode);
    void decodeReply();
    void showAttachState(const QString& detachedText);

    template <typename Widget = QWidget>
    Widget* find(const char* name) const;
    void setText(const char* name, const QString& text) const;
    void setEnabled(const char* name, bool enabled) const;
    void paint(const char* shape, double colour) const;
    void setTimer(const char* name, bool running) const;

    const PanelDesign& design_;
    QPointer<QWidget> window_;
    bool opening_ = false;  // cmdOpen_Click is running
    bool refusalPending_ = false;  // a refused close request's box is yet to be answered
    Bound bound_;
};

}  // namespace brelgo
