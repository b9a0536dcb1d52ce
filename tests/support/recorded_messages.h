// Records message box texts instead of showing boxes, for as long as it lives.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <QStringList>
#include <QTest>
#include <QTimer>

#include "event_waits.h"
#include "message_box.h"

namespace brelgo::test {

class RecordedMessages final : public MessageBoxes {
public:
    // modal: each box stays "open", processing events as a real modal box
    // does, so that ticks and clicks can arrive while it waits: until
    // whileOpen has run and closeWhen holds, or for one turn of the event
    // loop when neither is set.
    explicit RecordedMessages(bool modal = false) : modal_(modal), previous_(setMessageBoxes(this)) {}
    ~RecordedMessages() override { setMessageBoxes(previous_); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    void ok(const QString& text) override
    {
        texts << text;
        if (!modal_)
            return;
        ++open_;
        mostOpenAtOnce = std::max(mostOpenAtOnce, open_);
        bool ran = !whileOpen;
        QObject box;
        if (whileOpen) {
            QTimer::singleShot(0, &box, [&ran, run = std::exchange(whileOpen, nullptr)] {
                run();
                ran = true;
            });
        }
        QCoreApplication::processEvents();
        // A box whose condition never comes closes in the end, and the
        // test's own checks then fail.
        static_cast<void>(QTest::qWaitFor([&] { return ran && (!closeWhen || closeWhen()); }, kGenerousMs));
        --open_;
    }

    QStringList texts;
    int mostOpenAtOnce = 0;
    // Run once, inside the next box, as a user's click would be.
    std::function<void()> whileOpen;
    // What a box waits for before its OK.
    std::function<bool()> closeWhen;

private:
    bool modal_;
    int open_ = 0;
    MessageBoxes* previous_;
};

}  // namespace brelgo::test
