#include "log_box.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

namespace brelgo {

LogBox::LogBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

void LogBox::insertText(const QString& text)
{
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        const QStringView segment = all.mid(start, i - start);
        lines_.back() += segment;
        length_ += segment.size() + 1;  // the line and its break
        if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n'))
            ++i;
        lines_.emplace_back();
        start = i + 1;
    }
    const QStringView rest = all.mid(start);
    lines_.back() += rest;
    length_ += rest.size();
    dropOldest();
    scheduleScroll();
}

void LogBox::dropOldest()
{
    while (maximumLines_ > 0 && static_cast<int>(lines_.size()) > maximumLines_) {
        length_ -= lines_.front().size() + 1;
        lines_.pop_front();
        ++dropped_;
    }
    caret_ = std::min(caret_, length_);
}

void LogBox::clear()
{
    lines_.assign(1, QString());
    dropped_ = 0;
    length_ = 0;
    caret_ = 0;
    anchor_ = current_ = -1;
    widest_ = 0;
    scheduleScroll();
}

QString LogBox::toPlainText() const
{
    QString all;
    all.reserve(length_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i)
            all += QLatin1Char('\n');
        all += lines_[i];
    }
    return all;
}

void LogBox::moveCaretToEnd()
{
    caret_ = length_;
    followEnd_ = true;
    scheduleScroll();
}

void LogBox::scheduleScroll()
{
    if (scrollPending_)
        return;
    scrollPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateLater));
}

void LogBox::applyScroll()
{
    if (!scrollPending_)
        return;
    scrollPending_ = false;
    updateScrollRange();
    if (std::exchange(followEnd_, false))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

bool LogBox::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateLater) {
        applyScroll();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void LogBox::setMaximumLines(int lines)
{
    maximumLines_ = std::max(lines, 0);
    dropOldest();
    updateScrollRange();
}

int LogBox::visibleLines() const
{
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

void LogBox::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int pageLines = visibleLines();
    bar->setPageStep(pageLines);
    bar->setRange(0, std::max(0, lineCount() - pageLines));
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    across->setRange(0, std::max(0, widest_ + 8 - viewport()->width()));
}

void LogBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void LogBox::paintEvent(QPaintEvent*)
{
    applyScroll();
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int spacing = metrics.lineSpacing();
    const int first = verticalScrollBar()->value();
    const int last = std::min(lineCount() - 1, first + visibleLines());
    const int left = 4 - horizontalScrollBar()->value();
    const std::int64_t from = std::min(anchor_, current_);
    const std::int64_t to = std::max(anchor_, current_);
    int widest = widest_;
    for (int i = first; i <= last; ++i) {
        const int top = (i - first) * spacing;
        const std::int64_t number = dropped_ + i;
        const QString& line = lines_[static_cast<std::size_t>(i)];
        if (anchor_ >= 0 && number >= from && number <= to) {
            painter.fillRect(QRect(0, top, viewport()->width(), spacing), palette().highlight());
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(QPalette::Text));
        }
        painter.drawText(left, top + metrics.ascent(), line);
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest != widest_) {
        widest_ = widest;
        updateScrollRange();
    }
}

int LogBox::lineAt(int y) const
{
    const int line = verticalScrollBar()->value() + y / std::max(1, fontMetrics().lineSpacing());
    return std::clamp(line, 0, lineCount() - 1);
}

void LogBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::int64_t line = dropped_ + lineAt(event->position().toPoint().y());
    if (!(event->modifiers() & Qt::ShiftModifier) || anchor_ < 0)
        anchor_ = line;
    current_ = line;
    viewport()->update();
}

void LogBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0)
        return;
    current_ = dropped_ + lineAt(event->position().toPoint().y());
    viewport()->update();
}

QString LogBox::selectedText() const
{
    if (anchor_ < 0)
        return {};
    const std::int64_t from = std::max(std::min(anchor_, current_) - dropped_, std::int64_t{0});
    const std::int64_t to = std::min(std::max(anchor_, current_) - dropped_, std::int64_t{lineCount() - 1});
    QStringList picked;
    for (std::int64_t i = from; i <= to; ++i)
        picked << lines_[static_cast<std::size_t>(i)];
    return picked.join(QLatin1Char('\n'));
}

void LogBox::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void LogBox::selectAll()
{
    anchor_ = dropped_;
    current_ = dropped_ + lineCount() - 1;
    viewport()->update();
}

void LogBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        copySelection();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void LogBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &LogBox::copySelection);
    copy->setEnabled(anchor_ >= 0);
    menu.addAction(tr("Select &All"), this, &LogBox::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace brelgo
