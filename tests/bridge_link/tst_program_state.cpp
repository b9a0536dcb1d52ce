// The program-wide state's start values, InitGlobals and the log append.
#include "log_box.h"
#include <QTest>

#include "classic_palette.h"
#include "generic_usb_lib.h"
#include "lnbapps.h"

using namespace brelgo;

class TestProgramState : public QObject {
    Q_OBJECT

private slots:
    // Must stay the first slot: QtTest runs slots in declaration order, and the next one calls
    // InitGlobals, which fills the palette and the setup lines for the rest of the process.
    void startsEmpty()
    {
        // Nothing has loaded yet in this process.
        QCOMPARE(UsbOpen, kFalse);
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(hDriver, 0);
        QCOMPARE(ColorLightRed, 0.0);
        QVERIFY(ActivePanel == nullptr);
        QVERIFY(XferBuf.empty());
        QVERIFY(SetupFileLines[0].isEmpty());
    }

    void initGlobalsSetsThePalette()
    {
        for (int round = 0; round < 2; ++round) {  // calling it again writes the same values
            InitGlobals();
            QCOMPARE(ColorBlack, 0.0);
            QCOMPARE(ColorLightBlue, 9.0);
            QCOMPARE(ColorLightGreen, 10.0);
            QCOMPARE(ColorLightRed, 12.0);
            QCOMPARE(ColorGreen, 2.0);
            QCOMPARE(ColorBrightWhite, 15.0);
            QCOMPARE(ColorGray, 8.0);
        }
        for (int i = 0; i <= 35; ++i)
            QVERIFY2(!SetupFileLines[i].isEmpty(), qPrintable(QString::number(i)));
        for (int i = 36; i <= 100; ++i)
            QVERIFY(SetupFileLines[i].isEmpty());
    }

    void classicPalette_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        QTest::newRow("green") << 2 << QColor(0, 128, 0);
        QTest::newRow("gray") << 8 << QColor(128, 128, 128);
        QTest::newRow("light blue") << 9 << QColor(0, 0, 255);
        QTest::newRow("light green") << 10 << QColor(0, 255, 0);
        QTest::newRow("light red") << 12 << QColor(255, 0, 0);
        QTest::newRow("bright white") << 15 << QColor(255, 255, 255);
    }

    void classicPalette()
    {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        // QBColor turns the classic 16-colour index into RGB; the Color* globals checked above
        // hold these indices, e.g. ColorLightRed is 12, which maps to (255, 0, 0).
        QCOMPARE(QBColor(index), colour);
    }

    // Each row appends its steps to a fresh box; the box's text then reads
    // with line breaks as LF.
    void appendText_data()
    {
        QTest::addColumn<QStringList>("steps");  // "text|separator|clear"
        QTest::addColumn<QString>("expected");
        QTest::newRow("line and break") << QStringList{"abc|\r\n|0"} << "abc\n";
        // An empty separator adds nothing after the text, so the next append continues the same
        // line.
        QTest::newRow("empty separator continues the line")
            << QStringList{"Writing||0", " 2|\r\n|0"} << "Writing 2\n";
        QTest::newRow("clear leaves exactly text and separator")
            << QStringList{"old|\r\n|0", "new|\r\n|1"} << "new\n";
        QTest::newRow("clear on an empty box") << QStringList{"x||1"} << "x";
        QTest::newRow("text ending in a break plus a break gives an empty line")
            << QStringList{"Please verify\r\n|\r\n|0", "next|\r\n|0"} << "Please verify\n\nnext\n";
        QTest::newRow("CR ending one append and LF starting the next are one break")
            << QStringList{"a|\r|0", "\nb|\r\n|0"} << "a\nb\n";
        QTest::newRow("CR as the separator and LF as the next text are one break")
            << QStringList{"a||0", "|\r|0", "\n||0", "b||0"} << "a\nb";
        // Clearing drops "a" and its CR, so the LF that follows is a break of its own at the start
        // of the box.
        QTest::newRow("clear forgets a CR before it")
            << QStringList{"a|\r|0", "\nb||1"} << "\nb";
    }

    void appendText()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        LogBox box;
        for (const QString& step : steps) {
            // Splits on '|', so a step's text and separator cannot hold a '|'; a third part of "1"
            // asks AppendText to clear the box first.
            const QStringList parts = step.split(QLatin1Char('|'));
            AppendText(&box, parts[0], parts[1], parts[2] == QLatin1String("1"));
        }
        QCOMPARE(box.toPlainText(), expected);
        // After every row the caret sits at the end of the text.
        QCOMPARE(box.caretPosition(), box.toPlainText().size());
    }
};

QTEST_MAIN(TestProgramState)
#include "tst_program_state.moc"
