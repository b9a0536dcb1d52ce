// Records message box texts instead of showing boxes, for as long as it lives.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include "message_box.h"

namespace brelgo::test {

class RecordedMessages final : public MessageBoxes {
public:
    // holdMs > 0: each box stays "open" that long, processing events as a
    // real modal box does, so that timer ticks can arrive while it waits.
    explicit RecordedMessages(int holdMs = 0) : holdMs_(holdMs), previous_(setMessageBoxes(this)) {}
    ~RecordedMessages() override { setMessageBoxes(previous_); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    void ok(const QString& text) override
    {
        texts << text;
        if (holdMs_ <= 0)
            return;
        ++open_;
        mostOpenAtOnce = std::max(mostOpenAtOnce, open_);
        QEventLoop wait;
        QTimer::singleShot(holdMs_, &wait, &QEventLoop::quit);
        // Posted before the box's own wait ends, so it runs while the box is open.
        if (whileOpen)
            QTimer::singleShot(0, &wait, std::exchange(whileOpen, nullptr));
        wait.exec();
        --open_;
    }

    QStringList texts;
    int mostOpenAtOnce = 0;
    // Run once, inside the next box that holds, as a user's click would be.
    std::function<void()> whileOpen;

private:
    int holdMs_;
    int open_ = 0;
    MessageBoxes* previous_;
};

}  // namespace brelgo::test
