// The real message box: program title, the fixed text, OK only; and the
// recording double that tests install in its place.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "message_box.h"
#include "recorded_messages.h"

using namespace brelgo;

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    // MsgBox blocks in a modal loop, so the answer timer, ticking every 10 ms inside that loop,
    // reads the box once it is the active modal widget and presses Return so that MsgBox returns
    // before the comparisons run.
    void realBoxHasTitleTextAndOkOnly()
    {
        QString title, text;
        QStringList buttons;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick can come before the box is shown; returning leaves the timer running for the
            // next try.
            if (!box)
                return;
            // Stopped before the key click so that no later tick reads the box again.
            answer.stop();
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start(10);
        MsgBox(QStringLiteral("USB is already Closed"));
        QCOMPARE(title, QStringLiteral("brelgo"));
        QCOMPARE(text, QStringLiteral("USB is already Closed"));
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }

    // Recorders nest: the newest living one takes each call, and when it ends the outer one takes
    // the calls again, so "two" never reaches outer.
    void recorderTakesTheBoxesWhileItLives()
    {
        {
            test::RecordedMessages outer;
            MsgBox(QStringLiteral("one"));
            {
                test::RecordedMessages inner;
                MsgBox(QStringLiteral("two"));
                QCOMPARE(inner.texts, QStringList{"two"});
            }
            MsgBox(QStringLiteral("three"));
            QCOMPARE(outer.texts, (QStringList{"one", "three"}));
        }
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
