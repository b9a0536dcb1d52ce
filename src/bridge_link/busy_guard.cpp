#include "busy_guard.h"

#include <deque>

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

namespace brelgo {
namespace {

struct HeldClick {
    QPointer<QAbstractButton> button;
    std::function<void()> handler;
};

int depth = 0;
std::deque<HeldClick> held;
bool releasePosted = false;

void runNextHeld();

// Held clicks start from the event loop, never from the code that ends a
// busy stretch: that code may itself be inside another handler's yield.
void postRelease()
{
    if (releasePosted || held.empty())
        return;
    releasePosted = true;
    QTimer::singleShot(0, runNextHeld);
}

void runNextHeld()
{
    releasePosted = false;
    while (depth == 0 && !held.empty()) {
        HeldClick next = std::move(held.front());
        held.pop_front();
        if (!next.button || !next.button->isEnabled() || !next.button->isVisible())
            continue;
        BusyScope busy;
        next.handler();
        return;  // the scope's end posts the next one
    }
}

}  // namespace

BusyScope::BusyScope()
{
    ++depth;
}

BusyScope::~BusyScope()
{
    if (--depth == 0)
        postRelease();
}

bool ProgramBusy()
{
    return depth > 0;
}

bool ClicksHeld()
{
    return !held.empty();
}

void RunClick(QAbstractButton* button, std::function<void()> handler)
{
    if (depth == 0 && held.empty()) {
        BusyScope busy;
        handler();
        return;
    }
    held.push_back({button, std::move(handler)});
    if (depth == 0)
        postRelease();
}

}  // namespace brelgo
