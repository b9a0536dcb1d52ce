#include "busy_guard.h"

#include <deque>
#include <variant>

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

namespace brelgo {
namespace {

// A held click runs only if its button can still take it; other held work
// only while its owner exists.
struct Held {
    // The click's button, or the work's owner.
    std::variant<QPointer<QAbstractButton>, QPointer<QObject>> target;
    std::function<void()> handler;

    bool wanted() const
    {
        if (const auto* button = std::get_if<QPointer<QAbstractButton>>(&target))
            return *button && (*button)->isEnabled() && (*button)->isVisible();
        return !std::get<QPointer<QObject>>(target).isNull();
    }
};

int depth = 0;
std::deque<Held> held;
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
        Held next = std::move(held.front());
        held.pop_front();
        if (!next.wanted())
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

bool WorkHeld()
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
    held.push_back({QPointer<QAbstractButton>(button), std::move(handler)});
    if (depth == 0)
        postRelease();
}

void RunWhenIdle(QObject* owner, std::function<void()> task)
{
    held.push_back({QPointer<QObject>(owner), std::move(task)});
    if (depth == 0)
        postRelease();
}

}  // namespace brelgo
