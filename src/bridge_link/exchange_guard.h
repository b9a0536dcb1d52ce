// The transfer block is one program-wide slot: a frame belongs to the
// exchange that built it until that exchange is through with it, yields and
// message boxes included. While an exchange runs, handlers that would build
// another frame or close the connection wait: clicks run once it has ended,
// timer ticks are skipped.
#pragma once

#include <functional>

#include <QString>

class QObject;

namespace brelgo {

// Marks an exchange from construction to destruction; exchanges nest.
class ExchangeScope {
public:
    ExchangeScope();
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;
};

bool ExchangeInProgress();

// Runs handler now when no exchange is in progress; otherwise once the
// exchange has ended, from the event loop. A second request under the same
// key while the first still waits is dropped, so a burst of clicks on one
// button runs once. context bounds the handler's life.
void RunWhenExchangeEnds(QObject* context, const QString& key, std::function<void()> handler);

}  // namespace brelgo
