// The one guard that keeps handlers from running inside each other: which
// clicks wait, in what order they run, and which are dropped.
#include <memory>

#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "busy_guard.h"
#include "event_waits.h"
#include "message_box.h"
#include "recorded_messages.h"

using namespace brelgo;

namespace {

// A shown window with two buttons whose clicks go through the guard and
// note their name when they run.
struct Buttons {
    Buttons()
    {
        a = new QPushButton(QStringLiteral("A"), &window);
        b = new QPushButton(QStringLiteral("B"), &window);
        b->move(0, 40);
        window.show();
    }
    void click(QPushButton* button, std::function<void()> more = {})
    {
        RunClick(button, [this, button, more] {
            ran << button->text();
            if (more)
                more();
        });
    }
    QWidget window;
    QPushButton* a;
    QPushButton* b;
    QStringList ran;
};

void yieldOnce()
{
    QCoreApplication::processEvents();
}

}  // namespace

class TestBusyGuard : public QObject {
    Q_OBJECT

private slots:
    void anIdleClickRunsAtOnceAndBusy()
    {
        Buttons ui;
        bool busyInside = false;
        ui.click(ui.a, [&] { busyInside = ProgramBusy(); });
        QCOMPARE(ui.ran, QStringList{"A"});
        QVERIFY(busyInside);
        QVERIFY(!ProgramBusy());
    }

    // Every click counts, in the order it came, also repeated ones.
    void heldClicksRunInOrderEachOnce()
    {
        Buttons ui;
        {
            BusyScope busy;
            ui.click(ui.a);
            ui.click(ui.b);
            ui.click(ui.a);
            ui.click(ui.a);
            yieldOnce();
            QVERIFY(ui.ran.isEmpty());
        }
        QVERIFY(ui.ran.isEmpty());  // never from the code that ends the busy stretch
        QVERIFY(test::settle());
        QCOMPARE(ui.ran, (QStringList{"A", "B", "A", "A"}));
        ui.click(ui.b);
        QCOMPARE(ui.ran.size(), 5);  // idle again: at once
    }

    // A held click that runs and yields keeps the next one waiting.
    void aHeldClickNeverRunsInsideAnothersYield()
    {
        Buttons ui;
        QStringList order;
        {
            BusyScope busy;
            ui.click(ui.a, [&] {
                order << "A begins";
                for (int i = 0; i < 20; ++i)
                    yieldOnce();
                order << "A ends";
            });
            ui.click(ui.b, [&] { order << "B"; });
        }
        QVERIFY(test::settle());
        QCOMPARE(ui.ran.size(), 2);
        QCOMPARE(order, (QStringList{"A begins", "A ends", "B"}));
    }

    // A fresh click that comes while earlier ones wait queues behind them.
    void aClickWhileOthersWaitQueuesBehind()
    {
        Buttons ui;
        {
            BusyScope busy;
            ui.click(ui.a);
        }
        ui.click(ui.b);
        QVERIFY(ui.ran.isEmpty());
        QVERIFY(test::settle());
        QCOMPARE(ui.ran, (QStringList{"A", "B"}));
    }

    void aMessageBoxHoldsClicks()
    {
        Buttons ui;
        test::RecordedMessages boxes(true);
        bool busyDuringBox = false;
        boxes.whileOpen = [&] {
            busyDuringBox = ProgramBusy();
            ui.click(ui.a);
        };
        MsgBox(QStringLiteral("wait"));
        QVERIFY(busyDuringBox);
        QVERIFY(ui.ran.isEmpty());
        QVERIFY(test::settle());
        QCOMPARE(ui.ran, QStringList{"A"});
    }

    // Other work waits in the same line as held clicks: never at once, never
    // inside a handler or a box, in its turn among the clicks, and not at
    // all once its owner is gone.
    void workWaitsInLineWithClicks()
    {
        Buttons ui;
        test::RecordedMessages boxes(true);
        QStringList order;
        boxes.whileOpen = [&] { RunWhenIdle(&ui.window, [&] { order << "asked for inside the box"; }); };
        bool busyInside = false;
        RunWhenIdle(&ui.window, [&] {
            order << "task";
            busyInside = ProgramBusy();
        });
        QVERIFY(order.isEmpty());  // the caller finishes first
        QVERIFY(WorkHeld());
        QVERIFY(test::settle());
        QCOMPARE(order, QStringList{"task"});
        QVERIFY(busyInside);

        order.clear();
        {
            BusyScope busy;
            ui.click(ui.a, [&] {
                order << "A";
                MsgBox(QStringLiteral("box"));
                order << "A after its box";
            });
            RunWhenIdle(&ui.window, [&] { order << "task"; });
            ui.click(ui.b, [&] { order << "B"; });
            auto gone = std::make_unique<QObject>();
            RunWhenIdle(gone.get(), [&] { order << "dropped"; });
        }
        QVERIFY(test::settle());
        QCOMPARE(order, (QStringList{"A", "A after its box", "task", "B", "asked for inside the box"}));
    }

    // A button that cannot be pressed when its turn comes takes no click.
    void unpressableButtonsLoseTheirHeldClicks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("disabled") << "disabled";
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("window closed") << "closed";
        QTest::newRow("deleted") << "deleted";
    }

    void unpressableButtonsLoseTheirHeldClicks()
    {
        QFETCH(QString, change);
        auto ui = std::make_unique<Buttons>();
        Buttons witness;  // a second window, untouched
        QStringList ran;
        {
            BusyScope busy;
            RunClick(ui->a, [&] { ran << "A"; });
            witness.click(witness.b);
            if (change == "disabled")
                ui->a->setEnabled(false);
            else if (change == "hidden")
                ui->a->hide();
            else if (change == "closed")
                ui->window.close();
            else
                ui.reset();
        }
        QVERIFY(test::settle());
        QCOMPARE(witness.ran, QStringList{"B"});
        QCOMPARE(ran, QStringList());
    }
};

QTEST_MAIN(TestBusyGuard)
#include "tst_busy_guard.moc"
