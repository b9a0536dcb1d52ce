// The log box: a read-only, multi-line text box with a vertical scroll bar,
// made for a log that grows by a few lines every 100 ms for days. It keeps
// whole lines (the newest maximumLines of them) and lays out only what it
// paints, so an append costs about the same at the first line and the
// hundred-thousandth.
#pragma once

#include <cstdint>
#include <deque>

#include <QAbstractScrollArea>
#include <QString>

namespace brelgo {

class LogBox final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogBox(QWidget* parent = nullptr);

    // Appends text: a line break (CR LF, LF or CR) starts a new line, text
    // without one continues the last line.
    void insertText(const QString& text);
    void clear();

    // The whole text, lines joined by LF.
    QString toPlainText() const;
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The caret's place in toPlainText(); appends leave it at the end.
    qsizetype caretPosition() const { return caret_; }
    qsizetype textLength() const { return length_; }
    void moveCaretToEnd();

    int maximumLines() const { return maximumLines_; }
    void setMaximumLines(int lines);

    // The selected lines, whole, joined by LF; empty when none is selected.
    QString selectedText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int lineAt(int y) const;
    int visibleLines() const;
    void updateScrollRange();
    // The scroll bars follow the text once per pass of the event loop, not
    // once per append: several lines a tick cost one update.
    void scheduleScroll();
    void applyScroll();
    void dropOldest();
    void copySelection() const;
    void selectAll();

    std::deque<QString> lines_{QString()};
    qsizetype length_ = 0;  // of toPlainText()
    qsizetype caret_ = 0;
    int maximumLines_ = 0;   // 0: no limit
    std::int64_t dropped_ = 0;  // lines dropped so far; keeps a selection on its lines
    std::int64_t anchor_ = -1;  // selection, as line numbers counted from the first line ever
    std::int64_t current_ = -1;
    int widest_ = 0;  // of the lines painted so far
    bool scrollPending_ = false;
    bool followEnd_ = false;
};

}  // namespace brelgo
