// Real message boxes, for as long as it lives: each is recorded as it opens,
// with whether another box stood open then, and answered with OK as soon as
// the event loop turns inside it, as a quick user would.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "message_box.h"

namespace brelgo::test {

class ShownBoxes final : public QObject {
public:
    ShownBoxes() : previous_(setMessageBoxes(nullptr)) { qApp->installEventFilter(this); }
    ~ShownBoxes() override
    {
        qApp->removeEventFilter(this);
        setMessageBoxes(previous_);
    }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        texts << box->text();
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != box && qobject_cast<QMessageBox*>(other) && other->isVisible())
                onTop << box->text();
        }
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        return false;
    }

    QStringList texts;  // every box, in the order they opened
    QStringList onTop;  // the boxes that opened while another stood open

private:
    MessageBoxes* previous_;
};

}  // namespace brelgo::test
