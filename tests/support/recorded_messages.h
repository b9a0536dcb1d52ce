// Records message box texts instead of showing boxes, for as long as it lives.
#pragma once

#include <QStringList>

#include "message_box.h"

namespace brelgo::test {

class RecordedMessages final : public MessageBoxes {
public:
    RecordedMessages() : previous_(setMessageBoxes(this)) {}
    ~RecordedMessages() override { setMessageBoxes(previous_); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    void ok(const QString& text) override { texts << text; }

    QStringList texts;

private:
    MessageBoxes* previous_;
};

}  // namespace brelgo::test
