// Waits on the conditions tests need, never on a time assumed long enough:
// CI machines are shared, and a busy one can take far longer than usual.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "busy_guard.h"

namespace brelgo::test {

// Long enough for any machine; a wait ends as soon as its condition holds.
inline constexpr int kGenerousMs = 15000;
// A QTRY_* wait that fails waits up to three times its time-out in all, to
// tell whether a longer wait would have passed; that must end well before
// the watchdog ends the test function, or the failure's own message is lost.
static_assert(3 * kGenerousMs <= BRELGO_TEST_WATCHDOG_MS / 2);

// Until no handler that uses the link runs and no held click or box is left
// to run (each has run or been dropped). Then whatever was already posted (a
// click's release) gets its turn, and the program must come to rest again,
// so that a test can tell that nothing further follows; false when it did
// not.
inline bool settle()
{
    const auto idle = [] { return !ProgramBusy() && !WorkHeld(); };
    if (!QTest::qWaitFor(idle, kGenerousMs))
        return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor(idle, kGenerousMs);
}

// A close request from the window system, as the title bar's close button
// sends it; true when the window went.
inline bool requestClose(QWidget* window)
{
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle());
}

}  // namespace brelgo::test
