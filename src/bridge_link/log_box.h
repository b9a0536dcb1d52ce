// The log box: a read-only, multi-line text box with a vertical scroll bar
// that wraps long lines at its width, made for a log that grows by four lines
// every 100 ms for days and is never trimmed.
//
// A listening log repeats a handful of lines, so the box keeps every distinct
// line text once and the log as a sequence of 32-bit references to them:
// about 5 bytes a line. It lays out and paints only the lines in view, keeps
// the layouts of the texts it painted last, and paints the lines that arrive
// within a display frame together, a frame after the first of them: the rows
// already in view move up as pixels and only the new rows paint. An append
// costs the same at the tenth line and the ten millionth. The scroll bar
// counts whole lines.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QCache>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

namespace brelgo {

class LogBox final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogBox(QWidget* parent = nullptr);

    // Appends text to the box's text. CR LF, LF and CR alone each break a
    // line, also when the CR ended the previous insert and the LF starts
    // this one; text without a break continues the last line.
    void insertText(const QString& text);
    // Empties the box and gives back the memory its lines took.
    void clear();

    // The whole text, lines joined by LF.
    QString toPlainText() const;
    qsizetype lineCount() const { return static_cast<qsizetype>(lines_.size()) + 1; }
    QString lineText(qsizetype line) const;
    // The rows a line takes at the box's present width.
    int rowsOfLine(qsizetype line) const;
    // The caret's place in toPlainText(); appends leave it at the end.
    qsizetype caretPosition() const { return caret_; }
    qsizetype textLength() const { return length_; }
    void moveCaretToEnd();

    // The selected lines, whole, joined by LF; empty when none is selected.
    QString selectedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class SteadyScrollBar;

    // What painting a text at the present width needs, shaped once.
    struct LaidOut {
        QList<QGlyphRun> glyphs;
        int rows = 1;
        int height = 0;
    };

    // Where the rows on the screen were painted: the first line painted,
    // partly or whole, the y of its top, and the last line with the layout
    // it was painted with. Lines before the last keep their layout at a
    // width; the last one may have grown since, and the lines after it wait
    // for the next frame.
    struct Shown {
        qsizetype first = 0;
        int top = 0;
        qsizetype last = 0;
        LaidOut lastRows;
    };

    const QString& textOf(qsizetype line) const;
    const LaidOut& laidOut(qsizetype line) const;
    void endLine();
    void forgetLayouts();
    // Places the rows of every line there is for the scroll bar's value;
    // what is painted from then on.
    void placeRows();
    // The height a line is painted with.
    int paintedHeight(qsizetype line) const;
    // The y of a line's top where it is painted, partly or whole.
    std::optional<int> topOf(qsizetype line) const;
    qsizetype lineAt(int y) const;
    // The view follows the text a display frame after the first line that
    // changed it, not once an append: several lines a tick cost one update.
    void scheduleFrame();
    void applyFrame();
    // The scroll range for the lines there are, the view at the end when it
    // follows the newest line, and the rows placed for it.
    void layOutView();
    void updateScrollRange();
    void copySelection() const;
    void selectAll();

    std::vector<QString> texts_;        // each distinct line text once
    QHash<QString, std::uint32_t> ids_;  // text -> its place in texts_
    std::deque<std::uint32_t> lines_;   // every line but the last, by text
    QString open_;                      // the last line, still open to appends
    bool afterCr_ = false;              // the text ends in a CR that broke a line
    qsizetype length_ = 0;              // of toPlainText()
    qsizetype caret_ = 0;
    qsizetype anchor_ = -1;  // selection, as line numbers
    qsizetype current_ = -1;

    mutable QCache<std::uint32_t, LaidOut> layouts_;  // by text; the open line has its own key
    mutable int layoutWidth_ = -1;
    SteadyScrollBar* bar_;  // the vertical one, owned by the box
    QBasicTimer frame_;
    bool followEnd_ = false;
    Shown shown_;
    bool changed_ = false;  // lines arrived, or the last one grew, since the rows were placed
    bool framing_ = false;  // a frame scrolls the pixels itself
};

}  // namespace brelgo
