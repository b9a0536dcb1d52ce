// The log box: line breaks of every kind, the line limit, the caret and the
// view following the newest line, and copying lines out.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "log_box.h"

using namespace brelgo;

class TestLogBox : public QObject {
    Q_OBJECT

private slots:
    void lineBreaks_data()
    {
        QTest::addColumn<QStringList>("inserts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("CR LF is one break") << QStringList{"a\r\nb"} << "a\nb" << 2;
        QTest::newRow("LF and CR alone break too") << QStringList{"a\nb\rc"} << "a\nb\nc" << 3;
        QTest::newRow("a text without a break continues the line") << QStringList{"Writing", " 2", "\r\n"}
                                                                   << "Writing 2\n" << 2;
        QTest::newRow("two breaks leave an empty line") << QStringList{"x\r\n", "\r\n", "y"} << "x\n\ny" << 3;
        QTest::newRow("CR then LF in two appends are two breaks") << QStringList{"a\r", "\nb"} << "a\n\nb" << 3;
        QTest::newRow("nothing") << QStringList{""} << "" << 1;
    }

    void lineBreaks()
    {
        QFETCH(QStringList, inserts);
        QFETCH(QString, text);
        QFETCH(int, lines);
        LogBox box;
        for (const QString& s : inserts)
            box.insertText(s);
        QCOMPARE(box.toPlainText(), text);
        QCOMPARE(box.lineCount(), lines);
        QCOMPARE(box.textLength(), text.size());
    }

    void limitKeepsTheNewestLines()
    {
        LogBox box;
        box.setMaximumLines(3);
        for (int i = 1; i <= 6; ++i)
            box.insertText(QStringLiteral("line %1\r\n").arg(i));
        QCOMPARE(box.toPlainText(), QStringLiteral("line 5\nline 6\n"));
        QCOMPARE(box.textLength(), box.toPlainText().size());
        box.moveCaretToEnd();
        QCOMPARE(box.caretPosition(), box.textLength());
        box.setMaximumLines(2);
        QCOMPARE(box.toPlainText(), QStringLiteral("line 6\n"));
        QCOMPARE(box.caretPosition(), box.textLength());
    }

    void viewFollowsTheNewestLine()
    {
        LogBox box;
        box.resize(300, 80);
        box.show();
        for (int i = 0; i < 200; ++i) {
            box.insertText(QStringLiteral("line\r\n"));
            box.moveCaretToEnd();
        }
        QCoreApplication::processEvents();
        QScrollBar* bar = box.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        box.clear();
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(box.toPlainText(), QString());
    }

    void copyingLines()
    {
        LogBox box;
        box.resize(300, 200);
        box.show();
        box.insertText(QStringLiteral("first\r\nsecond\r\nthird"));
        QCoreApplication::processEvents();
        QCOMPARE(box.selectedText(), QString());
        const int spacing = box.fontMetrics().lineSpacing();
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, QPoint(10, spacing / 2));
        QTest::mouseMove(box.viewport(), QPoint(10, spacing + spacing / 2));
        QCOMPARE(box.selectedText(), QStringLiteral("first\nsecond"));
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\nsecond"));
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box.selectedText(), QStringLiteral("first\nsecond\nthird"));
    }
};

QTEST_MAIN(TestLogBox)
#include "tst_log_box.moc"
