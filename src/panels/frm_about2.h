// The about box: the program's title, version and comments, a disclaimer,
// and a button that starts the system's information program.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace brelgo {

// Raised by GetKeyValue when a value has no data at all, so that there is
// no last character to look at; StartSysInfo turns it into its message.
class RegistryValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FrmAbout2 final : public QObject {
    Q_OBJECT

public:
    // Starts program with arguments, detached; true when it started.
    using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

    FrmAbout2();

    bool isLoaded() const { return window_ != nullptr; }
    QDialog* window() const { return window_; }

    // Loads the window if it is not loaded, then shows it modeless; an open
    // about box is only brought to the front.
    void Show();
    void Unload();

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // Finds the system information program through the registry and starts
    // it; every failure ends in one message box.
    void StartSysInfo();

    // Reads one registry value as text into KeyVal; true when it was read.
    // Throws RegistryValueError for a value without data.
    bool GetKeyValue(std::uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     QString& KeyVal);

    // Replaces how programs are started (tests record instead of starting);
    // an empty starter brings back QProcess::startDetached. Returns the previous one.
    ProgramStarter setProgramStarter(ProgramStarter starter);

private:
    class Window;

    void buildWindow();
    // Starts a command line: the program and its arguments.
    bool startCommandLine(const QString& commandLine);
    bool startProgram(const QString& program, const QStringList& arguments);

    QPointer<QDialog> window_;
    ProgramStarter starter_;
};

}  // namespace brelgo
