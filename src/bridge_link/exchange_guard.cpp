#include "exchange_guard.h"

#include <vector>

#include <QPointer>
#include <QTimer>

namespace brelgo {
namespace {

struct Waiting {
    QPointer<QObject> context;
    QString key;
    std::function<void()> handler;
};

int depth = 0;
std::vector<Waiting> waiting;

void releaseWaiting()
{
    std::vector<Waiting> ready;
    ready.swap(waiting);
    for (Waiting& w : ready) {
        if (!w.context)
            continue;
        // Through the event loop, so the handler runs after the code that
        // ended the exchange has returned, and is held again if another
        // exchange has begun by then.
        QTimer::singleShot(0, w.context, [context = w.context, key = w.key, handler = std::move(w.handler)] {
            RunWhenExchangeEnds(context, key, handler);
        });
    }
}

}  // namespace

ExchangeScope::ExchangeScope()
{
    ++depth;
}

ExchangeScope::~ExchangeScope()
{
    if (--depth == 0 && !waiting.empty())
        releaseWaiting();
}

bool ExchangeInProgress()
{
    return depth > 0;
}

void RunWhenExchangeEnds(QObject* context, const QString& key, std::function<void()> handler)
{
    if (depth == 0) {
        handler();
        return;
    }
    for (const Waiting& w : waiting) {
        if (w.context == context && w.key == key)
            return;
    }
    waiting.push_back({context, key, std::move(handler)});
}

}  // namespace brelgo
