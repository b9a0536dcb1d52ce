// The log box: line breaks of every kind, every line kept, wrapping at the
// box's width, the view following the newest line, copying lines out, and
// what it paints as lines arrive.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "event_waits.h"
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

// A log box in a shown window, and what it did, in order: its frames (the
// timer that applies the lines that came) and the paints of its rows and of
// its scroll bar. Grabs for comparison are not counted as paints.
class Stage final : public QObject {
public:
    struct Paint {
        qsizetype lines;  // the box's lines when it painted
        QRect rect;
    };

    Stage()
    {
        window.resize(440, 440);
        box = new LogBox(&window);
        box->move(10, 10);
        spacing = box->fontMetrics().lineSpacing();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, test::kGenerousMs))
            qFatal("the window was never exposed");
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
        box->verticalScrollBar()->installEventFilter(this);
    }

    // The rows' area width x height pixels; the box grows around it.
    void sizeView(int width, int height)
    {
        QWidget* view = box->viewport();
        box->resize(box->width() - view->width() + width, box->height() - view->height() + height);
        QCOMPARE(view->size(), QSize(width, height));
    }

    // Appends as the panels' log procedures do: the text, then the caret to the end.
    void append(const QString& text)
    {
        box->insertText(text);
        box->moveCaretToEnd();
    }

    // Until the next frame has been applied and what it asked for painted.
    [[nodiscard]] bool frameLanded()
    {
        const int before = frames;
        if (!QTest::qWaitFor([&] { return frames > before; }, test::kGenerousMs))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // What the window shows where the box is, and what painting the box whole gives.
    QImage screen()
    {
        const QScopedValueRollback grabbing(grabbing_, true);
        const QPoint at = box->mapTo(&window, QPoint(0, 0));
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), box->width(), box->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage whole()
    {
        const QScopedValueRollback grabbing(grabbing_, true);
        return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage bar()
    {
        const QScopedValueRollback grabbing(grabbing_, true);
        return box->verticalScrollBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box && event->type() == QEvent::Timer)
            ++frames;
        else if (grabbing_ || event->type() != QEvent::Paint)
            return false;
        else if (watched == box->viewport())
            paints.append({box->lineCount(), static_cast<QPaintEvent*>(event)->region().boundingRect()});
        else if (watched == box->verticalScrollBar())
            ++barPaints;
        return false;
    }

    QWidget window;
    LogBox* box;
    int spacing;
    int frames = 0;
    QList<Paint> paints;
    int barPaints = 0;

private:
    bool grabbing_ = false;
};

// Empty when the two pictures are alike, else where they first differ.
QString difference(const QImage& shown, const QImage& whole)
{
    if (shown.size() != whole.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != whole.pixel(x, y))
                return QStringLiteral("first differs at (%1, %2)").arg(x).arg(y);
        }
    }
    return {};
}

const QString kTick = QStringLiteral("Writing to pipe &H2 ...\r\nTransferred 3 bytes.\r\n"
                                     "Reading from pipe &H82 ...\r\nTransferred 9 bytes.\r\n");

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1\r\n").arg(i);
    return lines;
}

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
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), test::kGenerousMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, test::kGenerousMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), test::kGenerousMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(bar->maximum(), 2, test::kGenerousMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 2, test::kGenerousMs);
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

    // Each step appends text as the log procedures do ("~" first: without
    // moving the caret, so the view stays where the user scrolled it) or is
    // one of @resize (wider and a little lower, or back), @clear (as "Clear
    // L&og" does) and @away (a page up from the end). {wide} is a word wider
    // than the box, {half} one a little over half its width, {tall} a line
    // taller than the box. Every step runs in a box of eight rows and 0, 1,
    // half a row and one pixel short of a ninth row of pixels more.
    void framesShowWhatAWholePaintShows_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("extra");  // pixels over eight rows; -1: one short of nine rows, -2: half a row
        const QStringList fill = numberedLines(10);
        const QList<std::pair<const char*, QStringList>> cases{
            {"short lines", numberedLines(12)},
            {"listening ticks", QStringList(5, kTick)},
            {"a wrapped line", fill + QStringList{"{wide}\r\n", "short\r\n",
                                                  "WritePipe: KXU_Transfer() failed: error &H80000004 ({wide})\r\n"
                                                  "Write Pipe failed\r\n",
                                                  "{wide}", "\r\n", "after\r\n"}},
            {"a line that grows until it wraps",
             fill + QStringList{"Writing", " {half}", " {half}", " {half}", "\r\n", "{half}", " {half}\r\n"}},
            {"a line taller than the box", QStringList{"first\r\n", "{tall}\r\n", "after\r\n", "{tall}", "\r\n"}},
            {"scrolled away from the end",
             fill + fill + QStringList{"@away", "~more\r\n", "~{wide}\r\n", "~grows", "~ {half} {half}", "back\r\n"}},
            {"after a resize", fill + QStringList{"@resize", kTick, "{wide}\r\n", "@resize", kTick, "{half}"}},
            {"after Clear Log", fill + QStringList{"{wide}\r\n", "@clear", "a\r\n", "{wide}\r\n", kTick, kTick}},
        };
        for (const auto& [name, steps] : cases) {
            QTest::addRow("%s, whole rows", name) << steps << 0;
            QTest::addRow("%s, a pixel over", name) << steps << 1;
            QTest::addRow("%s, half a row over", name) << steps << -2;
            QTest::addRow("%s, a pixel short of a row over", name) << steps << -1;
        }
    }

    // The rows in view move up as pixels and only the rows that changed
    // paint: the screen must show what painting the whole box shows.
    void framesShowWhatAWholePaintShows()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, extra);
        Stage stage;
        const int spacing = stage.spacing;
        const int width = 300;
        const int height = 8 * spacing + (extra == -1 ? spacing - 1 : extra == -2 ? spacing / 2 : extra);
        stage.sizeView(width, height);
        LogBox& box = *stage.box;
        const QString wide = wordOfWidth(box.fontMetrics(), width, 2.2, 2.5);
        const QString half = wordOfWidth(box.fontMetrics(), width, 0.55, 0.7);
        const QString tall = QStringList(12, half).join(QLatin1Char(' '));
        bool resized = false;
        for (const QString& step : steps) {
            if (step == QLatin1String("@resize")) {
                resized = !resized;
                stage.sizeView(resized ? width + 70 : width, resized ? height + spacing / 2 + 1 : height);
                QCoreApplication::sendPostedEvents();
            } else if (step == QLatin1String("@clear")) {
                box.clear();
                box.viewport()->repaint();
            } else if (step == QLatin1String("@away")) {
                box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
                QCoreApplication::sendPostedEvents();
            } else {
                const bool follow = !step.startsWith(QLatin1Char('~'));
                QString text = follow ? step : step.mid(1);
                text.replace(QStringLiteral("{wide}"), wide)
                    .replace(QStringLiteral("{half}"), half)
                    .replace(QStringLiteral("{tall}"), tall);
                if (follow)
                    stage.append(text);
                else
                    box.insertText(text);
                QVERIFY(stage.frameLanded());
            }
            const QString differs = difference(stage.screen(), stage.whole());
            const QString shownStep = step.left(40).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
            QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("after \"%1\": %2").arg(shownStep, differs)));
        }
    }

    // A listening tick at the end of a full box: its frame paints once, and
    // only the rows that changed; the scroll bar repaints only when its
    // picture changes. Paints are counted until one more frame, which
    // changes nothing, has been applied.
    void aTickPaintsItsOwnRowsOnce_data()
    {
        QTest::addColumn<int>("linesBefore");
        QTest::addColumn<bool>("longLog");
        QTest::newRow("a short log") << 10 << false;
        QTest::newRow("a long log: a tick moves the slider by less than a pixel") << 4000 << true;
    }

    void aTickPaintsItsOwnRowsOnce()
    {
        QFETCH(int, linesBefore);
        QFETCH(bool, longLog);
        Stage stage;
        const int height = 8 * stage.spacing + stage.spacing / 2;
        stage.sizeView(300, height);
        stage.append(numberedLines(linesBefore).join(QString()));
        QVERIFY(stage.frameLanded());
        int barMoved = 0;
        int barStill = 0;
        for (int tick = 0; tick < 6; ++tick) {
            const QImage barBefore = stage.bar();
            stage.paints.clear();
            stage.barPaints = 0;
            stage.append(kTick);
            QVERIFY(stage.frameLanded());
            stage.box->moveCaretToEnd();
            QVERIFY(stage.frameLanded());

            QCOMPARE(stage.paints.size(), 1);
            // The line that was open at the end and the tick's four lines.
            QVERIFY2(stage.paints[0].rect.top() >= height - 5 * stage.spacing,
                     qPrintable(QStringLiteral("painted from y %1 in a box %2 high")
                                    .arg(stage.paints[0].rect.top())
                                    .arg(height)));
            if (stage.bar() != barBefore) {
                QVERIFY(stage.barPaints > 0);
                ++barMoved;
            } else {
                QCOMPARE(stage.barPaints, 0);
                ++barStill;
            }
            const QString differs = difference(stage.screen(), stage.whole());
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
        // The short log's slider shrinks until it reaches its least length.
        QCOMPARE(barMoved > 0, !longLog);
        QVERIFY(barStill > 0);
    }

    // A listening tick appends two lines, yields to the event loop, then
    // appends two more. Its lines paint together, a frame after the first
    // of them: nothing paints at the yield unless a frame came in it, and
    // no frame comes within 3 ms of the first line (the box's shortest
    // frame is 4 ms). A machine slow enough for a frame to come in the
    // yield may paint the tick in two frames, each once.
    void linesAcrossAYieldPaintOnce()
    {
        Stage stage;
        stage.sizeView(300, 8 * stage.spacing + stage.spacing / 2);
        stage.append(numberedLines(10).join(QString()));
        QVERIFY(stage.frameLanded());
        for (int tick = 0; tick < 3; ++tick) {
            stage.paints.clear();
            const int framesBefore = stage.frames;
            const qsizetype lines = stage.box->lineCount() + 4;
            QElapsedTimer sinceFirstLine;
            sinceFirstLine.start();
            stage.append(QStringLiteral("Writing to pipe &H2 ...\r\n"));
            stage.append(QStringLiteral("Transferred 3 bytes.\r\n"));
            QCoreApplication::processEvents();
            const bool frameInTheYield = stage.frames > framesBefore;
            const qint64 yieldEndedNs = sinceFirstLine.nsecsElapsed();
            stage.append(QStringLiteral("Reading from pipe &H82 ...\r\n"));
            stage.append(QStringLiteral("Transferred 9 bytes.\r\n"));
            QVERIFY(stage.frameLanded());
            stage.box->moveCaretToEnd();
            QVERIFY(stage.frameLanded());

            QVERIFY(!stage.paints.isEmpty());
            QCOMPARE(stage.paints.back().lines, lines);
            if (!frameInTheYield) {
                QCOMPARE(stage.paints.size(), 1);
                continue;
            }
            QVERIFY2(yieldEndedNs >= 3'000'000,
                     qPrintable(QStringLiteral("a frame came %1 us after the first line").arg(yieldEndedNs / 1000)));
            QVERIFY(stage.paints.size() <= 2);
        }
    }
};

QTEST_MAIN(TestLogBox)
#include "tst_log_box.moc"
