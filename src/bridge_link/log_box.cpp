#include "log_box.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brelgo {

namespace {

constexpr int kMargin = 4;  // left and right of the text, in pixels
// The layout key of the last line, which appends may still change; text
// ids never reach it.
constexpr std::uint32_t kOpenLine = UINT32_MAX;

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

}  // namespace

// A scroll bar that repaints only when what it shows changes: with a long
// log a tick's lines move the slider by less than a pixel, and the bar
// would otherwise repaint, with the frame behind it, every tick. A frame
// sets the range and then the value; held meanwhile, the bar compares only
// the end result with what it shows.
class LogBox::SteadyScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    void hold() { held_ = true; }
    void letGo()
    {
        held_ = false;
        if (lookChanged())
            update();
    }

protected:
    void sliderChange(SliderChange change) override
    {
        // A transient bar shows itself on every change.
        if (style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (!held_ && lookChanged())
            QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override
    {
        shown_ = look();
        QScrollBar::paintEvent(event);
    }

private:
    // What the range and value change in the picture: where the slider is,
    // and whether the bar is at either end.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    // Whether the picture differs from the one shown, which it then becomes.
    bool lookChanged()
    {
        const Look now = look();
        if (now == shown_)
            return false;
        shown_ = now;
        return true;
    }

    Look shown_;
    bool held_ = false;
};

LogBox::LogBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    bar_ = new SteadyScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(bar_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long lines wrap instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

void LogBox::insertText(const QString& text)
{
    const QStringView all(text);
    qsizetype i = 0;
    if (afterCr_ && !all.isEmpty()) {
        // A CR that ended the text so far and this LF are one CR LF break.
        if (all.front() == QLatin1Char('\n'))
            i = 1;
        afterCr_ = false;
    }
    qsizetype start = i;
    bool openChanged = false;
    for (; i < all.size(); ++i) {
        const QChar c = all[i];
        if (!isBreak(c))
            continue;
        open_ += all.mid(start, i - start);
        length_ += i - start;
        endLine();
        openChanged = true;
        if (c == QLatin1Char('\r')) {
            if (i + 1 == all.size())
                afterCr_ = true;
            else if (all[i + 1] == QLatin1Char('\n'))
                ++i;
        }
        start = i + 1;
    }
    if (start < all.size()) {
        open_ += all.mid(start);
        length_ += all.size() - start;
        openChanged = true;
    }
    if (openChanged) {
        layouts_.remove(kOpenLine);
        changed_ = true;
    }
    scheduleFrame();
}

void LogBox::endLine()
{
    std::uint32_t id;
    const auto found = ids_.constFind(open_);
    if (found != ids_.cend()) {
        id = *found;
    } else {
        id = static_cast<std::uint32_t>(texts_.size());
        // An exact-size copy: the open line keeps its buffer for the next line.
        texts_.emplace_back(open_.constData(), open_.size());
        ids_.insert(texts_.back(), id);
    }
    lines_.push_back(id);
    open_.resize(0);
    ++length_;
}

void LogBox::clear()
{
    // Swapped out rather than cleared, so that their storage goes too.
    std::vector<QString>().swap(texts_);
    ids_ = {};
    const bool held = !lines_.empty();
    std::deque<std::uint32_t>().swap(lines_);
    open_ = QString();
    afterCr_ = false;
    length_ = 0;
    caret_ = 0;
    anchor_ = current_ = -1;
    followEnd_ = false;
    forgetLayouts();
    frame_.stop();
    verticalScrollBar()->setRange(0, 0);
    placeRows();
    viewport()->update();
#if defined(__GLIBC__)
    // The lines were many small blocks that the C library would keep for
    // itself; hand their pages back to the system.
    if (held)
        malloc_trim(0);
#endif
}

const QString& LogBox::textOf(qsizetype line) const
{
    return line < static_cast<qsizetype>(lines_.size()) ? texts_[lines_[static_cast<std::size_t>(line)]] : open_;
}

QString LogBox::lineText(qsizetype line) const
{
    return line >= 0 && line < lineCount() ? textOf(line) : QString();
}

QString LogBox::toPlainText() const
{
    QString all;
    all.reserve(length_);
    for (const std::uint32_t id : lines_) {
        all += texts_[id];
        all += QLatin1Char('\n');
    }
    all += open_;
    return all;
}

void LogBox::moveCaretToEnd()
{
    caret_ = length_;
    followEnd_ = true;
    scheduleFrame();
}

QString LogBox::selectedText() const
{
    if (anchor_ < 0)
        return {};
    const qsizetype last = lineCount() - 1;
    const qsizetype from = std::clamp(std::min(anchor_, current_), qsizetype{0}, last);
    const qsizetype to = std::clamp(std::max(anchor_, current_), qsizetype{0}, last);
    QString picked;
    for (qsizetype i = from; i <= to; ++i) {
        if (i > from)
            picked += QLatin1Char('\n');
        picked += textOf(i);
    }
    return picked;
}

// Layout

void LogBox::forgetLayouts()
{
    layouts_.clear();
    layoutWidth_ = -1;
}

const LogBox::LaidOut& LogBox::laidOut(qsizetype line) const
{
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    if (width != layoutWidth_) {
        // A new width wraps every text anew.
        layouts_.clear();
        layoutWidth_ = width;
    }
    const std::uint32_t key =
        line < static_cast<qsizetype>(lines_.size()) ? lines_[static_cast<std::size_t>(line)] : kOpenLine;
    if (LaidOut* known = layouts_.object(key))
        return *known;

    QTextLayout layout(textOf(line), font(), viewport());
    QTextOption option;
    // Between words; inside a word only where the word alone is too wide.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Rows one line spacing apart, as the box's own font sets them.
    const int spacing = fontMetrics().lineSpacing();
    int rows = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, rows * spacing));
        ++rows;
    }
    layout.endLayout();

    auto* entry = new LaidOut;
    entry->glyphs = layout.glyphRuns();
    entry->rows = std::max(rows, 1);
    entry->height = entry->rows * spacing;
    layouts_.insert(key, entry);
    return *entry;
}

int LogBox::rowsOfLine(qsizetype line) const
{
    return line >= 0 && line < lineCount() ? laidOut(line).rows : 0;
}

void LogBox::placeRows()
{
    const QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    const qsizetype last = lineCount() - 1;
    qsizetype line = std::min<qsizetype>(bar->value(), last);
    int y = 0;
    if (bar->value() == bar->maximum()) {
        // At the end the last line sits on the bottom edge, with what fits
        // of the lines before it above; a line taller than the box shows its
        // own end.
        int used = 0;
        for (qsizetype i = line; i <= last && used <= height; ++i)
            used += laidOut(i).height;
        if (used <= height ? line > 0 : line == last)
            y = height - used;
    }
    while (line > 0 && y > 0) {
        --line;
        y -= laidOut(line).height;
    }
    shown_ = {line, y, last, laidOut(last)};
    changed_ = false;
}

int LogBox::paintedHeight(qsizetype line) const
{
    return line == shown_.last ? shown_.lastRows.height : laidOut(line).height;
}

std::optional<int> LogBox::topOf(qsizetype line) const
{
    const int height = viewport()->height();
    qsizetype i = shown_.first;
    int y = shown_.top;
    for (; i < line && y < height; ++i)
        y += paintedHeight(i);
    if (i != line || y >= height)
        return std::nullopt;
    return y;
}

void LogBox::updateScrollRange()
{
    // The last value shows the most lines that fit, ending with the last one.
    const int height = viewport()->height();
    qsizetype top = lineCount() - 1;
    int used = laidOut(top).height;
    while (top > 0) {
        const int above = laidOut(top - 1).height;
        if (used + above > height)
            break;
        used += above;
        --top;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, height / std::max(1, fontMetrics().lineSpacing())));
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(top, INT_MAX)));
}

// Updates

void LogBox::scheduleFrame()
{
    // A hidden box only keeps its lines; showing it catches up.
    if (!isVisible() || frame_.isActive())
        return;
    // A frame after the first of them, so that the lines of a tick that
    // yields between them still paint together; the delay is not seen.
    const qreal rate = screen() ? screen()->refreshRate() : 60.0;
    const int period = std::clamp(qRound(1000.0 / std::max(rate, 1.0)), 4, 50);
    frame_.start(period, this);
}

void LogBox::layOutView()
{
    frame_.stop();
    bar_->hold();
    updateScrollRange();
    if (std::exchange(followEnd_, false))
        bar_->setValue(bar_->maximum());
    bar_->letGo();
    placeRows();
}

void LogBox::applyFrame()
{
    // Lines only ever arrive after the last line painted, and that one alone
    // may have changed: what lies above it moves as a whole, and what lies
    // from it down paints anew. Where it was painted is remembered, not
    // worked out again from its new height.
    const Shown before = shown_;
    const bool changed = changed_;
    const std::optional<int> wasAt = topOf(before.last);
    {
        const QScopedValueRollback framing(framing_, true);
        layOutView();
    }
    const std::optional<int> isAt = topOf(before.last);
    if (wasAt && isAt) {
        if (*isAt != *wasAt)
            viewport()->scroll(0, *isAt - *wasAt);
        if (changed) {
            const int top = std::max(*isAt, 0);
            viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
        }
    } else if (shown_.first != before.first || shown_.top != before.top) {
        viewport()->update();
    }
}

void LogBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == frame_.timerId())
        applyFrame();
    else
        QAbstractScrollArea::timerEvent(event);
}

void LogBox::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // What came while hidden; showing paints the whole box.
    layOutView();
}

void LogBox::scrollContentsBy(int, int)
{
    if (framing_)
        return;
    placeRows();
    viewport()->update();
}

void LogBox::resizeEvent(QResizeEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    // Room for the texts of every line in view, twice over.
    const int rows = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 2;
    layouts_.setMaxCost(std::max(64, 2 * rows));
    if (!isVisible())
        return;
    updateScrollRange();
    if (atEnd)
        bar->setValue(bar->maximum());
    // The rows wrap anew at a new width; the box paints whole.
    placeRows();
}

void LogBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Every row moves: no pixels can be kept.
        forgetLayouts();
        if (isVisible()) {
            layOutView();
            viewport()->update();
        }
    }
}

void LogBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int width = viewport()->width();
    const int height = viewport()->height();
    const qsizetype from = std::min(anchor_, current_);
    const qsizetype to = std::max(anchor_, current_);
    const QColor text = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    qsizetype i = shown_.first;
    for (int y = shown_.top; i <= shown_.last && y < height; ++i) {
        const LaidOut& line = i == shown_.last ? shown_.lastRows : laidOut(i);
        if (y + line.height > area.top() && y <= area.bottom()) {
            if (anchor_ >= 0 && i >= from && i <= to) {
                painter.fillRect(QRect(0, y, width, line.height), palette().highlight());
                painter.setPen(highlighted);
            } else {
                painter.setPen(text);
            }
            for (const QGlyphRun& run : line.glyphs)
                painter.drawGlyphRun(QPointF(kMargin, y), run);
        }
        y += line.height;
    }
}

// Selection and copying, by whole lines

qsizetype LogBox::lineAt(int y) const
{
    y = std::clamp(y, 0, std::max(0, viewport()->height() - 1));
    const qsizetype last = lineCount() - 1;
    qsizetype line = shown_.first;
    int top = shown_.top;
    while (line < last) {
        const int height = paintedHeight(line);
        if (y < top + height)
            break;
        top += height;
        ++line;
    }
    return line;
}

void LogBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype line = lineAt(event->position().toPoint().y());
    if (!(event->modifiers() & Qt::ShiftModifier) || anchor_ < 0)
        anchor_ = line;
    current_ = line;
    viewport()->update();
}

void LogBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0)
        return;
    current_ = lineAt(event->position().toPoint().y());
    viewport()->update();
}

void LogBox::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void LogBox::selectAll()
{
    anchor_ = 0;
    current_ = lineCount() - 1;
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
