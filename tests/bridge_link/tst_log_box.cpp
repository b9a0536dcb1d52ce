// The log box: line breaks of every kind, every line kept, wrapping at the
// box's width, the view following the newest line, copying lines out, and
// what it paints as lines arrive.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "log_box.h"

using namespace brelgo;

namespace {

// A word of 'x' whose width is between the fractions low and high of width.
QString wordOfWidth(const QFontMetrics& metrics, int width, double low, double high)
{
    QString word(QStringLiteral("x"));
    while (metrics.horizontalAdvance(word) <= low * width)
        word += QLatin1Char('x');
    Q_ASSERT(metrics.horizontalAdvance(word) < high * width);
    return word;
}

// The paints of a log box's viewport, each as the lines the box held then.
class Paints final : public QObject {
public:
    explicit Paints(LogBox& box) : box_(box) { box.viewport()->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            lines.append(box_.lineCount());
            last.start();
        }
        return false;
    }

    QList<qsizetype> lines;
    QElapsedTimer last;  // since the latest paint

private:
    LogBox& box_;
};

// A box shown and painted once, its paints counted from then on.
struct PaintedBox {
    PaintedBox()
    {
        box.resize(300, 120);
        box.show();
    }

    // False when the box never painted.
    bool settle()
    {
        if (!QTest::qWaitFor([this] { return !paints.lines.isEmpty(); }))
            return false;
        paints.lines.clear();
        return true;
    }

    LogBox box;
    Paints paints{box};
};

}  // namespace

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
        QTest::newRow("CR then LF in two inserts are one break") << QStringList{"a\r", "\nb"} << "a\nb" << 2;
        QTest::newRow("CR, nothing, then LF are one break") << QStringList{"a\r", "", "\nb"} << "a\nb" << 2;
        QTest::newRow("CR then CR LF are two breaks") << QStringList{"a\r", "\r\nb"} << "a\n\nb" << 3;
        QTest::newRow("LF then LF are two breaks") << QStringList{"a\n", "\nb"} << "a\n\nb" << 3;
        QTest::newRow("a repeated line, whole and in pieces")
            << QStringList{"Transferred 3 bytes.\r\n", "Transferred", " 3 bytes.\r\n", "Transferred 3 bytes."}
            << "Transferred 3 bytes.\nTransferred 3 bytes.\nTransferred 3 bytes." << 3;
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
        QCOMPARE(box.lineCount(), qsizetype(lines));
        QCOMPARE(box.textLength(), text.size());
        const QStringList split = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines; ++i)
            QCOMPARE(box.lineText(i), split[i]);
    }

    void everyLineIsKeptUntilClear()
    {
        LogBox box;
        const int count = 100005;
        for (int i = 1; i <= count; ++i)
            box.insertText(QStringLiteral("line %1\r\n").arg(i % 4 ? i : 0));
        QCOMPARE(box.lineCount(), qsizetype(count + 1));
        QCOMPARE(box.lineText(0), QStringLiteral("line 1"));
        QCOMPARE(box.lineText(3), QStringLiteral("line 0"));
        QCOMPARE(box.lineText(count - 1), QStringLiteral("line 100005"));
        QVERIFY(box.toPlainText().startsWith(QStringLiteral("line 1\nline 2\nline 3\nline 0\nline 5\n")));
        QCOMPARE(box.textLength(), box.toPlainText().size());

        box.clear();
        QCOMPARE(box.toPlainText(), QString());
        QCOMPARE(box.lineCount(), qsizetype(1));
        QCOMPARE(box.textLength(), qsizetype(0));
        box.insertText(QStringLiteral("line 1\r\n"));
        QCOMPARE(box.toPlainText(), QStringLiteral("line 1\n"));
    }

    // Words that are each a little over half the box wide: between words
    // they take a row each, anywhere they would fit in two rows.
    void wrapping_data()
    {
        QTest::addColumn<QString>("shape");  // s short, h half-width word, w word wider than the box
        QTest::addColumn<int>("rows");
        QTest::newRow("a short line keeps one row") << "s" << 1;
        QTest::newRow("words too wide together break between them") << "h h h" << 3;
        QTest::newRow("a word wider than the box breaks inside") << "w" << 3;
        QTest::newRow("short words, then one too wide") << "s s w" << 4;
        QTest::newRow("an empty line is one row") << "" << 1;
    }

    void wrapping()
    {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        LogBox box;
        box.resize(300, 200);
        box.show();
        const int width = box.viewport()->width();
        const QFontMetrics metrics = box.fontMetrics();
        const QString half = wordOfWidth(metrics, width, 0.55, 0.7);
        const QString wide = wordOfWidth(metrics, width, 2.2, 2.5);
        QString line;
        for (const QChar c : shape) {
            if (c == QLatin1Char('s'))
                line += QStringLiteral("ab");
            else if (c == QLatin1Char('h'))
                line += half;
            else if (c == QLatin1Char('w'))
                line += wide;
            else
                line += c;
        }
        box.insertText(QStringLiteral("before\r\n") + line + QStringLiteral("\r\nafter"));
        QCOMPARE(box.rowsOfLine(1), rows);
        QCOMPARE(box.rowsOfLine(0), 1);
        QCOMPARE(box.lineText(1), line);
        QCoreApplication::processEvents();
        QVERIFY(!box.horizontalScrollBar()->isVisible());
        QCOMPARE(box.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void resizeWrapsAgain()
    {
        LogBox box;
        box.resize(400, 120);
        box.show();
        const QString long_ = QStringLiteral("WritePipe: KXU_Transfer() failed: error &H80000004 "
                                             "(Input/output error on the USB)");
        for (int i = 0; i < 20; ++i)
            box.insertText(long_ + QStringLiteral("\r\n"));
        box.moveCaretToEnd();
        const int wideRows = box.rowsOfLine(0);
        box.resize(160, 120);
        const int narrowRows = box.rowsOfLine(0);
        QVERIFY2(narrowRows > wideRows, qPrintable(QStringLiteral("%1 rows narrow, %2 wide").arg(narrowRows).arg(wideRows)));
        // The view stays at the end: the last value shows the newest line.
        QScrollBar* bar = box.verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
        const int narrowTop = bar->maximum();
        box.resize(800, 120);
        QVERIFY(box.rowsOfLine(0) <= wideRows);
        QVERIFY(bar->maximum() < narrowTop);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!box.horizontalScrollBar()->isVisible());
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
        QScrollBar* bar = box.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // The last value leaves the last line, empty after the break, in view.
        const int rows = box.viewport()->height() / box.fontMetrics().lineSpacing();
        QCOMPARE(qsizetype(bar->maximum()), box.lineCount() - rows);
        box.clear();
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(box.toPlainText(), QString());
    }

    // A line taller than the box, then the empty line after its break: at the
    // end the view shows the tall line's last rows above the empty line.
    void endOfALineTallerThanTheBox()
    {
        LogBox box;
        box.resize(300, 80);
        box.show();
        const QString half = wordOfWidth(box.fontMetrics(), box.viewport()->width(), 0.55, 0.7);
        const QString tall = QStringList(10, half).join(QLatin1Char(' '));
        box.insertText(QStringLiteral("first\r\n") + tall + QStringLiteral("\r\n"));
        box.moveCaretToEnd();
        QVERIFY(box.rowsOfLine(1) * box.fontMetrics().lineSpacing() > box.viewport()->height());
        QScrollBar* bar = box.verticalScrollBar();
        QTRY_COMPARE(bar->maximum(), 2);
        QTRY_COMPARE(bar->value(), 2);
        const int spacing = box.fontMetrics().lineSpacing();
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(10, spacing / 2));
        QCOMPARE(box.selectedText(), tall);
        QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(10, box.viewport()->height() - spacing / 2));
        QCOMPARE(box.selectedText(), tall + QLatin1Char('\n'));
    }

    // Lines of different heights: the rows of a wrapped line select that line.
    void copyingLines()
    {
        LogBox box;
        box.resize(300, 200);
        box.show();
        const QString wide = wordOfWidth(box.fontMetrics(), box.viewport()->width(), 1.2, 1.5);
        box.insertText(QStringLiteral("first\r\n") + wide + QStringLiteral("\r\nthird"));
        QCOMPARE(box.rowsOfLine(1), 2);
        QCoreApplication::processEvents();
        QCOMPARE(box.selectedText(), QString());
        const int spacing = box.fontMetrics().lineSpacing();
        const auto row = [spacing](int n) { return QPoint(10, n * spacing + spacing / 2); };
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, row(0));
        QTest::mouseMove(box.viewport(), row(2));
        QCOMPARE(box.selectedText(), QStringLiteral("first\n") + wide);
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\n") + wide);
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, row(3));
        QCOMPARE(box.selectedText(), QStringLiteral("third"));
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box.selectedText(), QStringLiteral("first\n") + wide + QStringLiteral("\nthird"));
    }

    // Each entry is the text of one frame, every frame followed to the end.
    // {wide} is a word wider than the box, {tall} a line taller than it.
    void framesShowWhatAWholePaintShows_data()
    {
        QTest::addColumn<QStringList>("frames");
        QStringList oneLineEach;
        QStringList ticks;
        for (int i = 1; i <= 12; ++i) {
            oneLineEach << QStringLiteral("line %1\r\n").arg(i);
            ticks << QStringLiteral("Writing to pipe &H2 ...\r\nTransferred 3 bytes.\r\n"
                                    "Reading from pipe &H82 ...\r\nTransferred %1 bytes.\r\n")
                         .arg(i);
        }
        QTest::newRow("a line a frame") << oneLineEach;
        QTest::newRow("a listening tick a frame") << ticks;
        QTest::newRow("more lines in a frame than the box shows")
            << QStringList{"a\r\nb\r\nc\r\n", QStringLiteral("many\r\n").repeated(20), "d\r\n"};
        QTest::newRow("wrapped lines") << QStringList{"short\r\n", "{wide}\r\n", "short\r\n", "{wide}\r\n{wide}\r\n"};
        QTest::newRow("a line taller than the box") << QStringList{"first\r\n", "{tall}\r\n", "after\r\n", "{tall}"};
        QTest::newRow("the last line grows") << QStringList{"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\nWriting", " to pipe",
                                                            " &H2 ...\r\n", "Transferred"};
    }

    // The rows in view move up as pixels, only the rows that changed paint,
    // and the scroll bar only when its picture changes: the screen must show
    // what painting the whole box shows.
    void framesShowWhatAWholePaintShows()
    {
        QFETCH(QStringList, frames);
        PaintedBox painted;
        QVERIFY(painted.settle());
        LogBox& box = painted.box;
        QWidget* view = box.viewport();
        const QString wide = wordOfWidth(box.fontMetrics(), view->width(), 2.2, 2.5);
        const QString half = wordOfWidth(box.fontMetrics(), view->width(), 0.55, 0.7);
        const QString tall = QStringList(12, half).join(QLatin1Char(' '));
        for (QString text : frames) {
            box.insertText(text.replace(QStringLiteral("{wide}"), wide).replace(QStringLiteral("{tall}"), tall));
            box.moveCaretToEnd();
            QTRY_VERIFY(!painted.paints.lines.isEmpty());
            const QImage screen = box.screen()->grabWindow(box.winId()).toImage();
            const QImage whole = box.grab().toImage();
            QCOMPARE(screen.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
            painted.paints.lines.clear();
        }
    }

    // A listening tick appends two lines, yields to the event loop, then
    // appends two more: the box paints the tick's four lines together, once.
    void linesAcrossAYieldPaintOnce()
    {
        PaintedBox painted;
        QVERIFY(painted.settle());
        LogBox& box = painted.box;
        const auto append = [&box](const char* line) {
            box.insertText(QLatin1String(line) + QStringLiteral("\r\n"));
            box.moveCaretToEnd();
        };
        // A tick whose lines did not all come within the shortest frame the
        // box knows (4 ms) may rightly paint twice: a busy machine stalled
        // it, and it shows nothing. Such ticks are tried again.
        int shown = 0;
        for (int tick = 0; tick < 100 && shown < 3; ++tick) {
            // As between two ticks: the last paint more than a frame ago.
            QVERIFY(QTest::qWaitFor([&painted] { return painted.paints.last.elapsed() > 50; }));
            painted.paints.lines.clear();
            const qsizetype lines = box.lineCount() + 4;
            QElapsedTimer clock;
            clock.start();
            append("Writing to pipe &H2 ...");
            append("Transferred 3 bytes.");
            QCoreApplication::processEvents();
            append("Reading from pipe &H82 ...");
            append("Transferred 9 bytes.");
            const bool withinAFrame = clock.elapsed() < 4;
            QTRY_VERIFY(!painted.paints.lines.isEmpty() && painted.paints.lines.back() == lines);
            if (!withinAFrame)
                continue;
            // Painted at the yield, the tick would show its first two lines first.
            QCOMPARE(painted.paints.lines, QList<qsizetype>{lines});
            ++shown;
        }
        if (shown < 3)
            QSKIP("the machine was too busy for a tick's lines to come within one frame");
    }
};

QTEST_MAIN(TestLogBox)
#include "tst_log_box.moc"
