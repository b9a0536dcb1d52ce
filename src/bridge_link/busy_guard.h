// One guard keeps the program's handlers from running inside each other.
//
// The transfer block, the device handle and the kit handle are single
// program-wide slots, and every handler that uses them yields to the message
// loop or waits in a message box on its way. So the program counts as busy
// while such a handler runs (an open, a close, a write, a read-back, a
// listening tick, each exchange with the board) and while any message box
// waits for OK. While it is busy:
// - a click on "Open  Device", "Close  Device", "Write I2C" or "Read I2C" is
//   held; held clicks run in the order they came, each once, when the program
//   is no longer busy, and only if their button is then still enabled and
//   visible (a disabled button takes no click);
// - a listening tick is skipped.
// Work that must not start inside another handler or under an open box (a
// refused close request's box) waits in the same line as held clicks.
#pragma once

#include <functional>

class QAbstractButton;
class QObject;

namespace brelgo {

// Marks the program busy from construction to destruction; scopes nest.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

bool ProgramBusy();
// Whether clicks or other work are held, waiting for their turn.
bool WorkHeld();

// A click on button: runs handler now, busy, when the program is idle and
// nothing is held (no earlier click, no held work such as a refusal's box);
// otherwise holds it as described above.
void RunClick(QAbstractButton* button, std::function<void()> handler);

// Runs task, busy, once the program is idle and everything held before it
// has had its turn; never at once, so that the caller can finish first.
// Dropped if owner is gone by then.
void RunWhenIdle(QObject* owner, std::function<void()> task);

}  // namespace brelgo
