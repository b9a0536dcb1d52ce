// The window cycle: start window, one chip panel, start window again; the
// refusals while the connection is open; the panel's load and log.
#include <QAction>
#include <QLocale>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include "log_box.h"
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "event_waits.h"
#include "forms.h"
#include "frm_startup.h"
#include "lnbapps.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "shape_indicator.h"

using namespace brelgo;
using brelgo::test::requestClose;

namespace {

const QColor kLightRed(255, 0, 0);

// Looks the action up by object name in the start window's tree, so the start window must be
// loaded when this is called; a name with no match gives a null pointer.
QAction* menuItem(const char* name)
{
    return frmStartup().window()->findChild<QAction*>(QLatin1String(name));
}

// The returned form object outlives Unload: reloadStartsFresh keeps this reference across an
// Unload and a reload, and reads the member data through it afterwards.
PanelForm& panel(const char* name)
{
    return *panelForm(QLatin1String(name));
}

// Counts the quit events that reach the program and holds them back, so
// that a test keeps its run to the end.
class QuitWatch final : public QObject {
public:
    // The filter sits on the application object, so it sees events for every object in the
    // program; its lifetime alone bounds the watch, which must therefore be built before the event
    // loop runs.
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }

    // Quit events are counted and swallowed by returning true, so the loop keeps running; every
    // other event passes through untouched by returning false.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Quit)
            return false;
        ++count;
        return true;
    }

    int count = 0;
};

const QString kFormWillNotClose =
    QStringLiteral("Form will not close until USB Connection is closed. Click Close Device");

// The log lines compared below were written with "\r\n" and are expected back as "\n" in the box's
// plain text.
QString logText(PanelForm& form)
{
    return form.window()->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText();
}

}  // namespace

class TestWindowCycle : public QObject {
    Q_OBJECT

private slots:
    // Tests set UsbOpen to kTrue directly, with no board behind it, and both the menu refusal and
    // the close refusal read only this flag, so each case starts from closed.
    void init()
    {
        UsbOpen = kFalse;
        frmStartup().Show();
    }

    void cleanup()
    {
        // Cleared before the unloads because Unload is refused while the connection is marked open
        // (panelRefusesToCloseWhileOpen shows Unload returning false then), which would leave a
        // panel loaded into the next case.
        UsbOpen = kFalse;
        for (const PanelDesign* design : chipPanels())
            panelForm(QLatin1String(design->formName))->Unload();
    }

    void startWindowDesign()
    {
        QMainWindow* w = frmStartup().window();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Kestrane LNB Control Software"));
        // 9885 / 15 and 3630 / 15 in integer arithmetic give a client area of 659 by 242.
        QCOMPARE(w->centralWidget()->size(), QSize(9885 / 15, 3630 / 15));
        QVERIFY(!w->findChild<QLabel*>(QStringLiteral("Picture1"))->pixmap().isNull());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Select the Required Controller from the drop down menu under Device Select"));

        // Exactly two top-level entries: the Device Select menu first, then About as a plain
        // action with no submenu of its own.
        const QList<QAction*> bar = w->menuBar()->actions();
        QCOMPARE(bar.size(), 2);
        auto* devices = w->findChild<QMenu*>(QStringLiteral("MnuDevSel1"));
        QCOMPARE(bar[0]->menu(), devices);
        QCOMPARE(devices->title(), QStringLiteral("Device Select"));
        QCOMPARE(bar[1]->objectName(), QStringLiteral("mnuAbout"));
        QCOMPARE(bar[1]->text(), QStringLiteral("About"));
        QVERIFY(!bar[1]->menu());

        // The device items are not in numeric order: QV420 comes before QV410 and QV440 before
        // QV430, with Exit last; the comparison covers that order as well as the names.
        const QStringList names{"mnuQV420", "mnuQV410", "mnuQV440", "mnuQV430", "mnuQV450", "mnuExit"};
        const QStringList captions{"QV420/20A/26", "QV410/12", "QV440/40B", "QV430/30B", "QV450", "Exit"};
        QStringList seenNames, seenCaptions;
        for (QAction* item : devices->actions()) {
            seenNames << item->objectName();
            seenCaptions << item->text();
        }
        QCOMPARE(seenNames, names);
        QCOMPARE(seenCaptions, captions);
    }

    // Each device item opens its own panel and unloads the start window;
    // closing the panel brings the start window back.
    void choosingAChip_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        QTest::newRow("QV420") << "mnuQV420" << "frmqv420";
        QTest::newRow("QV410") << "mnuQV410" << "frmqv410";
        QTest::newRow("QV440") << "mnuQV440" << "frmqv440";
        QTest::newRow("QV430") << "mnuQV430" << "frmqv430";
        QTest::newRow("QV450") << "mnuQV450" << "frmqv450";
    }

    void choosingAChip()
    {
        QFETCH(QString, item);
        QFETCH(QString, form);
        test::RecordedMessages boxes;
        menuItem(qPrintable(item))->trigger();

        PanelForm& chosen = *panelForm(form);
        // The start window is unloaded, not just hidden, while a chip panel is shown.
        QVERIFY(!frmStartup().isLoaded());
        QVERIFY(chosen.isLoaded() && chosen.window()->isVisible());
        QCOMPARE(chosen.window()->objectName(), form);
        QVERIFY(ActivePanel == &chosen);

        // close() succeeds here because init left UsbOpen at kFalse; the unload brings the start
        // window back.
        QVERIFY(chosen.window()->close());
        QVERIFY(!chosen.isLoaded());
        QVERIFY(frmStartup().isLoaded() && frmStartup().window()->isVisible());
        QVERIFY(boxes.texts.isEmpty());
    }

    void noChipWhileTheConnectionIsOpen()
    {
        test::RecordedMessages boxes;
        UsbOpen = kTrue;
        menuItem("mnuQV430")->trigger();
        // Setting only the flag is enough for the menu to refuse the switch, and the refusal comes
        // as a box shown synchronously from the trigger.
        QCOMPARE(boxes.texts, QStringList{"Exit and ReStart App to change devices"});
        QVERIFY(frmStartup().isLoaded() && frmStartup().window()->isVisible());
        QVERIFY(!panel("frmqv430").isLoaded());
    }

    // Close requests as the title bar sends them. The refusal is decided at
    // once and its box comes afterwards, once however many requests came
    // meanwhile; once the connection is closed a request unloads the panel.
    void panelRefusesToCloseWhileOpen()
    {
        test::RecordedMessages boxes;
        menuItem("mnuQV440")->trigger();
        PanelForm& qv440 = panel("frmqv440");
        QWidget* window = qv440.window();

        UsbOpen = kTrue;
        // The refusal is returned to the caller at once, but its box is deferred: nothing has been
        // shown yet when requestClose returns.
        QVERIFY(!requestClose(window));
        QVERIFY(boxes.texts.isEmpty());  // not shown from inside the close handling
        QVERIFY(!requestClose(window));
        QVERIFY(!qv440.Unload());
        // QTRY lets the event loop run until the deferred box appears; the two refused requests
        // and the refused Unload before it still yield a single box.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{kFormWillNotClose}, test::kGenerousMs);
        QVERIFY(qv440.window() == window && window->isVisible());
        QVERIFY(!frmStartup().isLoaded());

        QVERIFY(!requestClose(window));
        // A request made after the first box has been answered queues a box of its own, so the
        // count rises to two.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, test::kGenerousMs);

        UsbOpen = kFalse;
        // With the flag cleared the same kind of request is accepted; the unchanged count
        // afterwards shows no stale refusal box was still waiting.
        QVERIFY(requestClose(window));
        QVERIFY(!qv440.isLoaded());
        QVERIFY(frmStartup().isLoaded() && frmStartup().window()->isVisible());
        QCOMPARE(boxes.texts.size(), 2);
    }

    // A real box: OK and a second close request in the same pass of the
    // event loop. The second request is refused without a box of its own,
    // and the panel stays on screen until the connection is closed.
    void okAndASecondCloseRequestInOnePass()
    {
        menuItem("mnuQV430")->trigger();
        PanelForm& qv430 = panel("frmqv430");
        const QPointer<QWidget> window = qv430.window();
        UsbOpen = kTrue;

        QStringList seen;
        bool secondRefused = false;
        QTimer answer;
        // Polls every 5 ms for a visible modal message box, answers it with Return, and straight
        // after the first answer sends the second close request, so both happen in one pass of the
        // event loop.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen << box->text();
            QTest::keyClick(box, Qt::Key_Return);
            // The QPointer goes null if the window is destroyed, which keeps the second request
            // from reaching a deleted widget.
            if (seen.size() == 1 && window)
                secondRefused = !requestClose(window);
        });
        answer.start(5);
        QVERIFY(!requestClose(window));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, test::kGenerousMs);
        // The first box must be gone before settling, otherwise settle could return while a box
        // still waits.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), test::kGenerousMs);
        // A second box, had one been queued, shows (and is answered) before
        // the program comes to rest.
        QVERIFY(test::settle());
        answer.stop();
        QCOMPARE(seen, QStringList{kFormWillNotClose});
        QVERIFY(secondRefused);
        QVERIFY(window && qv430.window() == window && window->isVisible());
        QVERIFY(!frmStartup().isLoaded());

        UsbOpen = kFalse;
        QVERIFY(requestClose(window));
        QVERIFY(!qv430.isLoaded());
        QVERIFY(frmStartup().isLoaded() && frmStartup().window()->isVisible());
    }

    // A reload builds a fresh window from the design but keeps the member data.
    void reloadStartsFresh()
    {
        menuItem("mnuQV430")->trigger();
        PanelForm& qv430 = panel("frmqv430");
        qv430.window()->findChild<QPushButton*>(QStringLiteral("cmdOLF"))->click();
        qv430.WriteLog(QStringLiteral("before"), QStringLiteral("\r\n"));
        qv430.window()->findChild<ShapeIndicator*>(QStringLiteral("ShpAttach"))->setFillColor(Qt::green);
        qv430.window()->findChild<QLineEdit*>(QStringLiteral("txthDriver"))->setText(QStringLiteral(" 7"));
        // RegImage is copied before the unload so that the reloaded panel's member data can be
        // compared against what it held before.
        const auto image = qv430.RegImage;
        QVERIFY(qv430.Unload());

        menuItem("mnuQV430")->trigger();
        QWidget* w = qv430.window();
        // The log, the indicator fills, the driver text and the OLF caption all come back from the
        // design after the reload, whatever was set on them before the Unload.
        QCOMPARE(logText(qv430), QString());
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("txthDriver"))->text(), QStringLiteral("Not Initialized"));
        QCOMPARE(w->findChild<ShapeIndicator*>(QStringLiteral("ShpAttach"))->fillColor(), kLightRed);
        QCOMPARE(w->findChild<ShapeIndicator*>(QStringLiteral("ShpHandleStatus"))->fillColor(), kLightRed);
        QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdOLF"))->text(), QStringLiteral("0"));
        QCOMPARE(qv430.RegImage, image);
    }

    void theLastLoadedPanelIsActive()
    {
        menuItem("mnuQV410")->trigger();
        QVERIFY(ActivePanel == &panel("frmqv410"));
        panel("frmqv410").Unload();
        menuItem("mnuQV450")->trigger();
        QVERIFY(ActivePanel == &panel("frmqv450"));
        // Only the global's value is checked here; the panel switch does not change it.
        QCOMPARE(ColorLightRed, 12.0);
    }

    void logProcedures()
    {
        menuItem("mnuQV420")->trigger();
        PanelForm& qv420 = panel("frmqv420");
        auto* log = qv420.window()->findChild<LogBox*>(QStringLiteral("txtLog"));

        // WriteLog with no terminator leaves the line open, so the next call continues it:
        // "Writing to pipe &H" followed by "2 ..." reads "Writing to pipe &H2 ...".
        qv420.WriteLog(QStringLiteral("Writing to pipe &H"));
        qv420.WriteLog(QStringLiteral("2 ..."), QStringLiteral("\r\n"));
        qv420.LogError(QStringLiteral("Write Pipe failed"));
        qv420.TRACE(QStringLiteral("trace"));
        // The four calls give 255 as FF, the text "16" as 10, and -1 as FFFFFFFF (the low 32 bits
        // of its two's complement); the last call ends its entry with an error line instead of a
        // number.
        qv420.WriteLogHex(255, QStringLiteral(" "));
        qv420.WriteLogHex(QStringLiteral("16"), QStringLiteral(" "));
        qv420.WriteLogHex(-1, QStringLiteral("\r\n"));
        qv420.WriteLogHex(QStringLiteral("twelve"));
        QCOMPARE(logText(qv420), QStringLiteral("Writing to pipe &H2 ...\nWrite Pipe failed\ntrace\n"
                                                "FF 10 FFFFFFFF\nWriteLogHex error: input num is not a number\n"));
        // Writing leaves the caret at the end of the text.
        QCOMPARE(log->caretPosition(), log->textLength());

        // Another panel's log procedures never reach this box.
        panel("frmqv430").WriteLog(QStringLiteral("elsewhere"), QStringLiteral("\r\n"));
        QVERIFY(!logText(qv420).contains(QStringLiteral("elsewhere")));

        auto* clear = qv420.window()->findChild<QPushButton*>(QStringLiteral("CmdClearLog"));
        QCOMPARE(clear->text(), QStringLiteral("Clear L&og"));
        clear->click();
        QCOMPARE(logText(qv420), QString());
        // Clearing an already empty log is harmless, and the next entry starts at the top with no
        // blank line before it.
        clear->click();
        qv420.WriteLog(QStringLiteral("first"), QStringLiteral("\r\n"));
        QCOMPARE(logText(qv420), QStringLiteral("first\n"));
    }

    // What WriteLogHex takes for a number: numbers, and texts as BASIC's
    // numeric test reads them, in the program's locale.
    void writeLogHex_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");  // the log line
        const QString en = QStringLiteral("en_US");
        const QString de = QStringLiteral("de_DE");
        const QString error = QStringLiteral("WriteLogHex error: input num is not a number");

        // Worked rows: 30.75 rounds to 31, which is 1F; &O17 is octal 15, which is F; "65,534.9"
        // rounds to 65535, which is FFFF; in German "1.000" is 1000, which is 3E8, and "2,75" is
        // 2.75, which rounds to 3.
        QTest::newRow("number") << QVariant(255) << en << "FF";
        QTest::newRow("negative number") << QVariant(-1) << en << "FFFFFFFF";
        QTest::newRow("fraction rounds") << QVariant(30.75) << en << "1F";
        QTest::newRow("text") << QVariant("16") << en << "10";
        QTest::newRow("blanks around") << QVariant(" \t16  ") << en << "10";
        QTest::newRow("negative text") << QVariant("-2") << en << "FFFFFFFE";
        QTest::newRow("&H") << QVariant("&H1F") << en << "1F";
        QTest::newRow("&h") << QVariant("&h1f") << en << "1F";
        QTest::newRow("&O") << QVariant("&O17") << en << "F";
        QTest::newRow("&o") << QVariant("&o17") << en << "F";
        QTest::newRow("&H with blanks around") << QVariant("  &HfF ") << en << "FF";
        QTest::newRow("&H leading zeros") << QVariant("&H0001F") << en << "1F";
        QTest::newRow("&H 16 bits set") << QVariant("&HFFFF") << en << "FFFF";
        QTest::newRow("&H 32 bits set") << QVariant("&HFFFFFFFF") << en << "FFFFFFFF";
        QTest::newRow("&O 32 bits set") << QVariant("&O37777777777") << en << "FFFFFFFF";
        QTest::newRow("group separator") << QVariant("1,000") << en << "3E8";
        QTest::newRow("groups and decimals") << QVariant("65,534.9") << en << "FFFF";
        QTest::newRow("German group separator") << QVariant("1.000") << de << "3E8";
        QTest::newRow("German decimal comma") << QVariant("2,75") << de << "3";

        QTest::newRow("word") << QVariant("twelve") << en << error;
        QTest::newRow("empty") << QVariant("") << en << error;
        QTest::newRow("blanks only") << QVariant("   ") << en << error;
        QTest::newRow("&H without digits") << QVariant("&H") << en << error;
        QTest::newRow("& alone") << QVariant("&") << en << error;
        QTest::newRow("&H with a letter past F") << QVariant("&H1G") << en << error;
        QTest::newRow("&H with a sign") << QVariant("&H-1") << en << error;
        QTest::newRow("&H with 0x") << QVariant("&H0x1F") << en << error;
        QTest::newRow("&H with a blank inside") << QVariant("&H 1F") << en << error;
        QTest::newRow("&O with an 8") << QVariant("&O18") << en << error;
        // &H100000000 needs 33 bits and &O40000000000 is 2^32, so both lie just past the 32-bit
        // range that &HFFFFFFFF and &O37777777777 fill.
        QTest::newRow("&H over 32 bits") << QVariant("&H100000000") << en << error;
        QTest::newRow("&O over 32 bits") << QVariant("&O40000000000") << en << error;
        QTest::newRow("sign before &H") << QVariant("-&H1F") << en << error;
        QTest::newRow("other prefix") << QVariant("&B101") << en << error;
        QTest::newRow("blank inside a number") << QVariant("1 000") << en << error;
        QTest::newRow("English grouping in German") << QVariant("1,000.5") << de << error;
        QTest::newRow("infinity") << QVariant("inf") << en << error;
        QTest::newRow("not a number") << QVariant(std::nan("")) << en << error;
        QTest::newRow("beyond 32 bits") << QVariant(1e30) << en << error;
        // -2147483649 is one below the smallest 32-bit signed value, so it is refused, while -1
        // and -2 wrap to FFFFFFFF and FFFFFFFE.
        QTest::newRow("below 32 bits") << QVariant("-2147483649") << en << error;
    }

    void writeLogHex()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The guard restores the previous default locale even when a QCOMPARE returns early, so
        // the German rows cannot leak into later rows or tests.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });

        menuItem("mnuQV420")->trigger();
        PanelForm& qv420 = panel("frmqv420");
        qv420.WriteLogHex(value, QStringLiteral("\r\n"));
        QCOMPARE(logText(qv420), expected + QLatin1Char('\n'));
    }

    // Run inside the event loop, where the last window closing ends the
    // run: the start window goes before the panel shows, and the quit that
    // its going posts must be taken back by the panel's showing.
    void switchingChipsKeepsTheRunGoing()
    {
        QuitWatch quits;
        bool shown = false;
        // The body runs inside exec(), where closing the last window counts; the trigger unloads
        // the start window before the panel is shown.
        QTimer::singleShot(0, this, [&] {
            menuItem("mnuQV430")->trigger();
            // What the switch posted, a quit included, arrives now.
            QCoreApplication::sendPostedEvents();
            shown = panel("frmqv430").isLoaded() && panel("frmqv430").window()->isVisible();
            // Ends the loop that the next line starts, once the check is done.
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        QVERIFY(shown);
        QCOMPARE(quits.count, 0);
    }

    void exitEndsTheRunWhenNoWindowIsLeft()
    {
        bool timedOut = false;
        // Exit is triggered from inside the loop, so that whatever it does to end the run can
        // actually end this exec().
        QTimer::singleShot(0, this, [] { menuItem("mnuExit")->trigger(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If Exit fails to end the run, the watchdog ends it with code 1 and flags the timeout, so
        // the test fails instead of hanging.
        connect(&watchdog, &QTimer::timeout, this, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(test::kGenerousMs);
        QCoreApplication::exec();
        QVERIFY(!timedOut);
        QVERIFY(!frmStartup().isLoaded());
    }
};

QTEST_MAIN(TestWindowCycle)
#include "tst_window_cycle.moc"
