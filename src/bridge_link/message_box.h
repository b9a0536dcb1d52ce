// Message boxes: fixed text, an OK button only, the program title in the
// title bar. They go through one small interface so tests can record them
// instead of blocking.
#pragma once

#include <QString>

namespace brelgo {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows text and returns once the user has pressed OK.
    virtual void ok(const QString& text) = 0;
};

// Shows a message box through the installed MessageBoxes.
void MsgBox(const QString& text);

// Installs boxes (nullptr: the real QMessageBox again); returns the previous one.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes);

inline constexpr char kProgramTitle[] = "brelgo";

}  // namespace brelgo
