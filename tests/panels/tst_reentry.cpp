// What arrives while a panel's handler yields or a message box waits: a
// second Open, a close request, listening ticks and held clicks, on the
// simulated bench through the real event path.
#include <algorithm>
#include <optional>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "kx_sim.h"
#include "panel_bench.h"
#include "shown_boxes.h"

using namespace brelgo;

namespace {

using Bench = test::PanelBench;
using test::requestClose;
using test::settle;

const QColor kLightRed(255, 0, 0);
const QString kFormWillNotClose =
    QStringLiteral("Form will not close until USB Connection is closed. Click Close Device");
const QString kReplyError = QStringLiteral("Error reading USB. Check the device connection & acknowledge");
const QString kWriteNotOpened = QStringLiteral("Write GPIOPipe .. USB Not opened");
const QString kReadNotOpened = QStringLiteral("ReadPipe .. USB Not opened");

void addPanels()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("chip");
    for (const char* chip : {"qv410", "qv420", "qv430", "qv440", "qv450"})
        QTest::newRow(chip) << QStringLiteral("frm") + QLatin1String(chip) << QString::fromLatin1(chip);
}

}  // namespace

class TestReentry : public QObject {
    Q_OBJECT

private slots:
    // A second "Open  Device" during the open's first yield, or during the
    // ten yields in which the kit reports the board, waits for the open. By
    // then the open has disabled its button, so it takes no click: one kit
    // handle throughout, and none once closed.
    void aSecondOpenDuringAnOpen_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("duringTheTenYields");
        for (const char* chip : {"qv410", "qv420", "qv430", "qv440", "qv450"}) {
            const QString form = QStringLiteral("frm") + QLatin1String(chip);
            QTest::addRow("%s, first yield", chip) << form << QString::fromLatin1(chip) << false;
            QTest::addRow("%s, ten yields", chip) << form << QString::fromLatin1(chip) << true;
        }
    }

    void aSecondOpenDuringAnOpen()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(bool, duringTheTenYields);
        Bench b(qPrintable(form), qPrintable(chip));
        int mostKitHandles = 0;
        bool clicked = false;
        QTimer everyYield;
        everyYield.setInterval(0);
        connect(&everyYield, &QTimer::timeout, [&] {
            mostKitHandles = std::max(mostKitHandles, KXSIM_KitHandles());
            if (!clicked && (!duringTheTenYields || (hDriver > 0 && !UsbOpen))) {
                clicked = true;
                b.click(QStringLiteral("cmdOpen"));
            }
        });
        everyYield.start();
        b.click(QStringLiteral("cmdOpen"));
        everyYield.stop();
        QVERIFY(settle());
        QVERIFY(clicked);
        QCOMPARE(b.log().count(QStringLiteral("Please verify that the device is attached...")), 1);
        QCOMPARE(b.sim.frames().count(QStringLiteral("OUT 01: FF 00 FF FF 02")), 1);
        QVERIFY(b.boxes.texts.isEmpty());
        QCOMPARE(mostKitHandles, 1);
        QCOMPARE(KXSIM_KitHandles(), 1);

        b.click(QStringLiteral("cmdClose"));
        QCOMPARE(KXSIM_KitHandles(), 0);
        QCOMPARE(DeviceAttached, kFalse);
        // A board plugged in after Close reaches nobody.
        KXSIM_Unplug();
        KXSIM_Plug(qPrintable(chip));
        QVERIFY(settle());
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(AttachCtx.DeviceHandle, 0u);
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightRed);
    }

    // Close releases the board, so listening afterwards finds it detached:
    // no transfer, no box, the close arrangement.
    void listeningAfterClose_data() { addPanels(); }

    void listeningAfterClose()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        Bench b(qPrintable(form), qPrintable(chip));
        b.click(QStringLiteral("cmdOpen"));
        b.click(QStringLiteral("cmdClose"));
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(b.fill(QStringLiteral("ShpAttach")), kLightRed);
        b.sim.clearFrames();
        b.click(QStringLiteral("cmdListen"));
        for (int tick = 0; tick < 3; ++tick)
            b.form.tmrDetect_Timer();
        QCOMPARE(b.sim.frames(), QStringList());
        QVERIFY(b.boxes.texts.isEmpty());
        QVERIFY(b.enabled(QStringLiteral("cmdOpen")));
        for (const char* off : {"cmdClose", "cmdWriteI2C", "cmdReadI2C"})
            QVERIFY2(!b.enabled(QLatin1String(off)), off);
        b.click(QStringLiteral("cmdStopListen"));
    }

    // The window cannot go while its open runs: the open would go on
    // without it and leave the board held with no way to close it.
    void aCloseRequestDuringAnOpenIsRefused_data() { addPanels(); }

    void aCloseRequestDuringAnOpenIsRefused()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        Bench b(qPrintable(form), qPrintable(chip));
        bool closed = true;
        QTimer::singleShot(0, b.form.window(), [&] { closed = requestClose(b.form.window()); });
        b.click(QStringLiteral("cmdOpen"));
        QVERIFY(!closed);
        QVERIFY(b.form.isLoaded());
        QTRY_COMPARE_WITH_TIMEOUT(b.boxes.texts, QStringList{kFormWillNotClose}, test::kGenerousMs);
        b.click(QStringLiteral("cmdClose"));
        QCOMPARE(KXSIM_KitHandles(), 0);
        QVERIFY(b.form.Unload());
    }

    // A listening tick that comes while a box shown outside any exchange
    // waits is skipped: one box at a time. Listening starts inside the
    // refusal's box, which waits until a tick has come.
    void aTickDuringABoxOutsideAnExchangeIsSkipped()
    {
        Bench b("frmqv440", "qv440", true);
        b.click(QStringLiteral("cmdOpen"));
        KXSIM_SetCount(1);  // every read-back would end in a box
        b.sim.clearFrames();
        QSignalSpy ticks(b.timer("tmrDetect"), &QTimer::timeout);
        b.boxes.whileOpen = [&] { b.click(QStringLiteral("cmdListen")); };
        b.boxes.closeWhen = [&] {
            if (ticks.isEmpty())
                return false;
            // Before a tick can come after the box.
            b.click(QStringLiteral("cmdStopListen"));
            return true;
        };
        QVERIFY(!requestClose(b.form.window()));
        QTRY_COMPARE_WITH_TIMEOUT(b.boxes.texts, QStringList{kFormWillNotClose}, test::kGenerousMs);
        QVERIFY(settle());
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(b.boxes.mostOpenAtOnce, 1);
        QCOMPARE(b.sim.frames(), QStringList());
    }

    // A refused close request's box waits its turn: it opens only when no
    // other box stands open, and not at all once nothing is open any more;
    // the request stays refused and the next one closes the panel. Close
    // requests come as the title bar sends them:
    // - with the board gone, together with a "Read I2C" click in one pass of
    //   the event loop: the refusal's box first, then the read's own boxes;
    // - in the read-back's yield before a reply that fails its test: the
    //   read's box first, then the refusal's;
    // - in "Close  Device"'s last yield, the kit released but the connection
    //   not yet marked closed: no box.
    void aRefusalsBoxWaitsItsTurn_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QStringList>("boxes");
        const QList<std::pair<const char*, QStringList>> ways{
            {"with a click in one pass", {kFormWillNotClose, kWriteNotOpened, kReadNotOpened, kReplyError}},
            {"in a failing read-back's yield", {kReplyError, kFormWillNotClose}},
            {"in Close's last yield", {}},
        };
        for (const char* chip : {"qv410", "qv420", "qv430", "qv440", "qv450"}) {
            for (const auto& [when, boxes] : ways) {
                QTest::addRow("%s, %s", chip, when)
                    << QStringLiteral("frm") + QLatin1String(chip) << QString::fromLatin1(chip)
                    << QString::fromLatin1(when) << boxes;
            }
        }
    }

    void aRefusalsBoxWaitsItsTurn()
    {
        QFETCH(QString, form);
        QFETCH(QString, chip);
        QFETCH(QString, when);
        QFETCH(QStringList, boxes);
        Bench b(qPrintable(form), qPrintable(chip));
        b.click(QStringLiteral("cmdOpen"));
        QVERIFY(settle());
        test::ShownBoxes shown;
        QWidget* window = b.form.window();
        std::optional<bool> refused;
        const auto requestCloseOnce = [&] {
            if (!refused)
                refused = !requestClose(window);
        };
        QTimer everyYield;
        everyYield.setInterval(0);
        if (when == QLatin1String("with a click in one pass")) {
            KXSIM_Unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!DeviceAttached, test::kGenerousMs);
            QTimer::singleShot(0, window, [&] {
                requestCloseOnce();
                b.click(QStringLiteral("cmdReadI2C"));
            });
            QTRY_VERIFY_WITH_TIMEOUT(refused.has_value(), test::kGenerousMs);
        } else if (when == QLatin1String("in a failing read-back's yield")) {
            KXSIM_DropNextReply();  // nothing comes back, so the reply fails its test
            connect(&everyYield, &QTimer::timeout, [&] {
                // The read-back has set up the reply and yields before reading it.
                if (ProgramBusy() && XferPipe == 0x82)
                    requestCloseOnce();
            });
            everyYield.start();
            b.click(QStringLiteral("cmdReadI2C"));
        } else {
            connect(&everyYield, &QTimer::timeout, [&] {
                if (UsbOpen && KXSIM_KitHandles() == 0)
                    requestCloseOnce();
            });
            everyYield.start();
            b.click(QStringLiteral("cmdClose"));
        }
        everyYield.stop();
        QVERIFY(settle());
        QCOMPARE(shown.onTop, QStringList());
        QCOMPARE(shown.texts, boxes);
        QCOMPARE(refused, std::optional(true));
        QVERIFY(b.form.window() == window && window->isVisible());

        if (UsbOpen)
            b.click(QStringLiteral("cmdClose"));
        QVERIFY(settle());
        QVERIFY(requestClose(window));
        QVERIFY(!b.form.isLoaded());
        QCOMPARE(shown.texts, boxes);
    }

    // Clicks during a read-back wait for it and then run in their order,
    // each once, and only on a button that can still be pressed.
    void clicksDuringAReadBack_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("readBacks");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("openAfter");
        // Close disables "Write I2C": the held write never reaches the board.
        QTest::newRow("Close, Write") << QStringList{"cmdClose", "cmdWriteI2C"} << 1 << 0 << false;
        QTest::newRow("Read, Read") << QStringList{"cmdReadI2C", "cmdReadI2C"} << 3 << 0 << true;
        QTest::newRow("Write, Close") << QStringList{"cmdWriteI2C", "cmdClose"} << 2 << 1 << false;
    }

    void clicksDuringAReadBack()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, readBacks);
        QFETCH(int, writes);
        QFETCH(bool, openAfter);
        Bench b("frmqv450", "qv450");
        b.click(QStringLiteral("cmdOpen"));
        b.sim.clearFrames();
        QTimer::singleShot(0, b.form.window(), [&] {
            for (const QString& name : clicks)
                b.click(name);
        });
        b.click(QStringLiteral("cmdReadI2C"));
        QVERIFY(settle());
        const QStringList frames = b.sim.frames();
        QCOMPARE(frames.filter(QStringLiteral("IN 82:")).size(), readBacks);
        QCOMPARE(frames.filter(QStringLiteral("OUT 02: 04 00 ")).size(), writes);  // count 4, write address 00
        QCOMPARE(bool(UsbOpen), openAfter);
        QVERIFY(b.boxes.texts.isEmpty());
    }
};

QTEST_MAIN(TestReentry)
#include "tst_reentry.moc"
