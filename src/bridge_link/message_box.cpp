#include "message_box.h"

#include <QMessageBox>

#include "busy_guard.h"

namespace brelgo {
namespace {

class QtMessageBoxes final : public MessageBoxes {
public:
    void ok(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramTitle), text,
                        QMessageBox::Ok);
        box.exec();
    }
};

QtMessageBoxes realBoxes;
MessageBoxes* installed = &realBoxes;

}  // namespace

void MsgBox(const QString& text)
{
    // Nothing that uses the link runs while a box waits for OK.
    BusyScope busy;
    installed->ok(text);
}

MessageBoxes* setMessageBoxes(MessageBoxes* boxes)
{
    MessageBoxes* previous = installed;
    installed = boxes ? boxes : &realBoxes;
    return previous;
}

}  // namespace brelgo
