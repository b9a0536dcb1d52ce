// Builds a chip panel's window from its design: three bands (logos and
// indicators; write and read frames; log and commands), placed by hand
// as on the bench tool's fixed-size form.
#include <algorithm>
#include <vector>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "artwork.h"
#include "log_box.h"
#include "panel_form.h"
#include "shape_indicator.h"

namespace brelgo {
namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kMargin = 8;
constexpr int kBottomBand = 140;
constexpr int kTimerIntervalMs = 100;

QFont arial(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

template <typename Widget>
Widget* add(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* b = add<QPushButton>(parent, name, geometry);
    b->setText(caption);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* l = add<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* f = add<QGroupBox>(parent, name, geometry);
    f->setTitle(caption);
    return f;
}

QLineEdit* box(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* b = add<QLineEdit>(parent, name, geometry);
    b->setText(QStringLiteral("0"));
    b->setReadOnly(true);
    return b;
}

QLabel* picture(QWidget* parent, const QString& name, const QPixmap& pixmap, QPoint at)
{
    auto* p = add<QLabel>(parent, name, QRect(at, pixmap.size()));
    p->setPixmap(pixmap);
    return p;
}

QTimer* timer(QWidget* parent, const QString& name)
{
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    return t;
}

// A long frame caption is set smaller rather than cut off. The frame's
// contents keep the window's font.
void fitCaption(QGroupBox* frame)
{
    const QFont contents = frame->font();
    QFont caption = contents;
    while (QFontMetrics(caption).horizontalAdvance(frame->title()) + 20 > frame->width() &&
           caption.pointSizeF() > 6.5) {
        caption.setPointSizeF(caption.pointSizeF() - 0.25);
    }
    if (caption == contents)
        return;
    frame->setFont(caption);
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(contents);
}

// The centres of a row's eight columns, bit 7 at the left.
struct Columns {
    double first;  // centre of bit 7
    double pitch;

    int centre(int bit) const { return static_cast<int>(first + (7 - bit) * pitch); }

    static Columns even(int left, int width) { return {left + width / 16.0, width / 8.0}; }

    // Under the names of a header label set at x = left, so that each button
    // or box stands under its name: the header spaces its names with blanks.
    static Columns under(const QFontMetrics& metrics, const QString& header, int left)
    {
        std::vector<double> centres;
        const QStringList words = header.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        qsizetype from = 0;
        for (const QString& word : words) {
            const qsizetype at = header.indexOf(word, from);
            from = at + word.size();
            centres.push_back(left + metrics.horizontalAdvance(header.left(at)) +
                              metrics.horizontalAdvance(word) / 2.0);
        }
        if (centres.size() < 2)
            return even(left, metrics.horizontalAdvance(header));
        return {centres.front(), (centres.back() - centres.front()) / double(centres.size() - 1)};
    }
};

}  // namespace

void PanelForm::buildWindow()
{
    const PanelDesign& d = design_;
    QWidget* w = window_;
    const int width = d.clientWidthTwips / kTwipsPerPixel;
    const int height = d.clientHeightTwips / kTwipsPerPixel;
    w->setObjectName(latin1(d.formName));
    w->setFixedSize(width, height);
    w->setWindowTitle(latin1(d.caption));
    w->setWindowIcon(appIcon());
    w->setFont(arial(8.25));

    // Top band: logos and title at the left.
    picture(w, QStringLiteral("Img_Kestrane"), kestraneLogo(), {kMargin, 6});
    auto* title = label(w, QStringLiteral("Label1"), latin1(d.title), {kMargin, 54, 0, 28});
    title->setFont([] {
        QFont font(QStringLiteral("Times New Roman"));
        font.setPointSizeF(14.25);
        font.setBold(true);
        return font;
    }());
    title->resize(title->sizeHint().width(), title->height());
    const QPoint sorvaneAt = d.sorvaneBesideTitle
                                 ? QPoint(title->geometry().right() + 24, 50)
                                 : QPoint(kMargin + kestraneLogo().width() + 12, 8);
    auto* sorvane = picture(w, QStringLiteral("Img_Sorvane"), sorvaneLogo(), sorvaneAt);

    // The indicator group.
    QPoint group;
    switch (d.indicators) {
    case IndicatorPlace::TopRight: group = {width - 150, 8}; break;
    case IndicatorPlace::TopCentre: group = {width / 2 - 65, 8}; break;
    case IndicatorPlace::LeftColumn: group = {kMargin, 88}; break;
    }
    label(w, QStringLiteral("Label13"), QStringLiteral("USB Attach"), QRect(group, QSize(100, 16)));
    add<ShapeIndicator>(w, QStringLiteral("ShpAttach"), {group.x() + 106, group.y(), 16, 16});
    label(w, QStringLiteral("Label12"), QStringLiteral("USB Device Handle"),
          {group.x(), group.y() + 22, 120, 16});
    auto* handle = add<QLineEdit>(w, QStringLiteral("txthDriver"), {group.x(), group.y() + 40, 100, 20});
    handle->setText(QStringLiteral("Not Initialized"));
    handle->setReadOnly(true);
    add<ShapeIndicator>(w, QStringLiteral("ShpHandleStatus"), {group.x() + 106, group.y() + 42, 16, 16});

    // Upper middle: the two inert buttons and the status line. On the panel
    // whose indicators stand at the top centre they move right of them.
    const int cluster = d.indicators == IndicatorPlace::TopCentre
                            ? width / 2 + 100
                            : std::max({width * 2 / 5, sorvane->geometry().right() + 16,
                                        title->geometry().right() + 12});
    button(w, QStringLiteral("Command1"), QStringLiteral("Init USB Comm"), {cluster + 132, 4, 104, 24});
    auto* closeExit = button(w, QStringLiteral("Command4"), QStringLiteral("Close USB && Exit"),
                             {cluster, 16, 124, 24});
    closeExit->setToolTip(QStringLiteral("Closes USB Communications and exits Application"));
    auto* status = button(w, QStringLiteral("cbNoc"), QStringLiteral("USB Initialized"), {cluster, 44, 124, 22});
    status->setFont(arial(8.25));
    status->setEnabled(false);

    // Middle band: the write frame at the left, the read frame at the right,
    // each as wide as its rows need, sharing what is left over.
    const int middleTop = d.indicators == IndicatorPlace::LeftColumn ? 156 : 86;
    const int middleHeight = height - kBottomBand - middleTop - 6;
    const bool bitLabels = d.headers == HeaderStyle::BitLabels;
    constexpr int kDataSetWidth = 64;
    constexpr int kButtonWidth = 24;
    constexpr int kBoxWidth = 22;
    constexpr int kCellHeight = 19;   // bit buttons and boxes, where the row has room
    constexpr int kRowInset = 6;      // a register frame inside its side's frame
    constexpr int kFrameGap = 8;
    const int halfRow = width / 2 - kMargin - kFrameGap / 2 - 2 * kRowInset;
    const RegisterDesign& first = d.registers.front();
    const QFontMetrics metrics(w->font());
    const Columns writeColumns = bitLabels ? Columns::even(4, halfRow - 8)
                                           : Columns::under(metrics, latin1(first.writeHeader), 4);
    Columns readColumns = bitLabels ? Columns::even(4, halfRow - kDataSetWidth - 20)
                                    : Columns::under(metrics, latin1(first.readHeader), 4);
    const int writeRowNeed = writeColumns.centre(0) + kButtonWidth / 2 + 8;
    int readRowNeed = readColumns.centre(0) + kBoxWidth / 2 + 12 + kDataSetWidth + 6;
    int spare = width - 2 * kMargin - kFrameGap - 4 * kRowInset - writeRowNeed - readRowNeed;
    if (spare < 0) {
        // Too narrow for the read header's spacing: close up the boxes.
        readColumns.pitch += spare / 7.0;
        readRowNeed += spare;
        spare = 0;
    }
    const int writeFrameWidth = writeRowNeed + 2 * kRowInset + spare / 2;
    const int readFrameWidth = width - 2 * kMargin - kFrameGap - writeFrameWidth;
    auto* writeFrame = frame(w, QStringLiteral("Frame3"), latin1(d.writeFrameCaption),
                             {kMargin, middleTop, writeFrameWidth, middleHeight});
    auto* readFrame = frame(w, QStringLiteral("Frame4"), latin1(d.readFrameCaption),
                            {kMargin + writeFrameWidth + kFrameGap, middleTop, readFrameWidth, middleHeight});

    // Every frame here has a caption in the window's font, so the style keeps
    // the same margins round each one's contents: caption and border above,
    // border at the sides and below. Nothing may stand on them. (Fitting a
    // long caption below only narrows the outer frames' margins.)
    const QMargins inside = writeFrame->contentsMargins();
    const int rows = d.registerCount();
    const int rowPitch = (middleHeight - inside.top() - inside.bottom()) / rows;
    const int headerHeight = metrics.height() + 1;
    const int rowGap = std::clamp(rowPitch - inside.top() - headerHeight - kCellHeight - inside.bottom(), 0, 3);
    const int rowFrameHeight = rowPitch - rowGap;
    const int rowContents = rowFrameHeight - inside.top() - inside.bottom();
    // Eight rows share the height on the dual-output panel: there the cells
    // give up a pixel rather than reach the frame's border.
    const int cellHeight = std::min(kCellHeight, rowContents - headerHeight);
    // Header, then the row of buttons or boxes, centred in a tall row.
    const int contentTop = inside.top() + (rowContents - headerHeight - cellHeight) / 2;
    const int cellTop = contentTop + headerHeight;
    // The small frame round a byte box stands inside its register frame where
    // that is tall enough to hold it whole, else beside it, at the row's end.
    const int dataSetHeight = inside.top() + cellHeight + inside.bottom();
    const bool dataSetInRow = rowContents >= dataSetHeight;

    for (int r = 0; r < rows; ++r) {
        const RegisterDesign& reg = d.registers[static_cast<std::size_t>(r)];
        const int k = r + 1;
        const QString regName = latin1(reg.name);
        const int rowTop = inside.top() + r * rowPitch;

        // Write side: the register's bit buttons under its header.
        const int writeRowWidth = writeFrameWidth - 2 * kRowInset;
        auto* writeRow = frame(writeFrame, latin1(reg.writeFrame), latin1(reg.writeFrameCaption),
                               {kRowInset, rowTop, writeRowWidth, rowFrameHeight});
        if (!bitLabels)
            label(writeRow, QStringLiteral("lbl%1W").arg(regName), latin1(reg.writeHeader),
                  {4, contentTop, writeRowWidth - 8, headerHeight});
        for (int bit = 7; bit >= 0; --bit) {
            const int centre = writeColumns.centre(bit);
            if (bitLabels)
                label(writeRow, QStringLiteral("lbl%1W%2").arg(regName).arg(bit),
                      latin1(reg.writeBitLabels[7 - bit]), {centre - 18, contentTop, 40, headerHeight});
            auto* b = button(writeRow, latin1(reg.button(bit)), QString(QLatin1Char(reg.caption(bit))),
                             {centre - kButtonWidth / 2, cellTop, kButtonWidth, cellHeight});
            b->setEnabled(d.bitButtonsEnabledAtLoad);
            if (reg.togglesBit(bit))
                connect(b, &QPushButton::clicked, b, [this, b, k, bit] { toggleBit(b, k, bit); });
        }

        // Read side: a register frame around the row, or the row directly in
        // the read frame on the two-register panels. `top` and `left` place
        // the row in readRow; the byte box's frame goes into dataSetParent,
        // ending at `right` there.
        QWidget* readRow = readFrame;
        QWidget* dataSetParent = readFrame;
        int top = rowTop;
        int left = kRowInset;
        int right = readFrameWidth - kRowInset;
        int headerRight = right - kDataSetWidth - 10;
        if (reg.readFrame) {
            const int rowWidth = readFrameWidth - 2 * kRowInset - (dataSetInRow ? 0 : kDataSetWidth + 10);
            readRow = frame(readFrame, latin1(reg.readFrame), latin1(reg.readFrameCaption),
                            {kRowInset, rowTop, rowWidth, rowFrameHeight});
            top = 0;
            left = 0;
            headerRight = dataSetInRow ? rowWidth - kDataSetWidth - 10 : rowWidth - 4;
            if (dataSetInRow) {
                dataSetParent = readRow;
                right = rowWidth;
            }
        }
        if (!bitLabels)
            label(readRow, QStringLiteral("lbl%1R").arg(regName), latin1(reg.readHeader),
                  {left + 4, top + contentTop, headerRight - left - 4, headerHeight});
        for (int bit = 7; bit >= 0; --bit) {
            const int centre = left + readColumns.centre(bit);
            if (bitLabels)
                label(readRow, QStringLiteral("lbl%1R%2").arg(regName).arg(bit),
                      latin1(reg.readBitLabels[7 - bit]), {centre - 16, top + contentTop, 36, headerHeight});
            box(readRow, latin1(reg.box(bit)), {centre - kBoxWidth / 2, top + cellTop, kBoxWidth, cellHeight})
                ->setAlignment(Qt::AlignCenter);
        }
        // The byte box level with the bit boxes, its frame kept within the
        // contents of the frame that holds it.
        const int cellsInParent = (dataSetParent == readRow ? top : rowTop) + cellTop;
        const int parentBottom = (dataSetParent == readFrame ? middleHeight : rowFrameHeight) - inside.bottom();
        const int dataSetTop = std::clamp(cellsInParent - inside.top(), inside.top(), parentBottom - dataSetHeight);
        auto* dataSet = frame(dataSetParent, QStringLiteral("fra%1").arg(latin1(reg.dataSetCaption)),
                              latin1(reg.dataSetCaption),
                              {right - kDataSetWidth - 6, dataSetTop, kDataSetWidth, dataSetHeight});
        box(dataSet, latin1(reg.byteBox),
            {inside.left() + 3, inside.top(), kDataSetWidth - 2 * (inside.left() + 3), cellHeight});
    }
    if (d.hasResetRed) {
        button(writeFrame, QStringLiteral("Reset_Red"), QStringLiteral("Reset Red Flags"),
               {writeFrameWidth - 116, middleHeight - 30, 108, 24})
            ->hide();
    }

    fitCaption(writeFrame);
    fitCaption(readFrame);

    // Bottom band: the log at the left, the commands to its right.
    const int bottomTop = height - kBottomBand + 4;
    const int logWidth = width / 2;
    label(w, QStringLiteral("lblLog"), QStringLiteral("Log:"), {kMargin, bottomTop, 80, 22})
        ->setFont(arial(12, true));
    add<LogBox>(w, QStringLiteral("txtLog"), {kMargin, bottomTop + 24, logWidth, kBottomBand - 34});

    const int commands = kMargin + logWidth + 12;
    button(w, QStringLiteral("CmdClearLog"), QStringLiteral("Clear L&og"), {commands, bottomTop + 24, 104, 26});
    button(w, QStringLiteral("cmdWriteI2C"), QStringLiteral("Write I2C"), {commands, bottomTop + 56, 104, 26})
        ->setEnabled(false);
    button(w, QStringLiteral("cmdReadI2C"), QStringLiteral("Read I2C"), {commands, bottomTop + 86, 104, 26});

    const int listen = commands + 116;
    button(w, QStringLiteral("cmdListen"), QStringLiteral("&Listen I2C"), {listen, bottomTop + 24, 156, 26})
        ->setFont(arial(9.75));
    button(w, QStringLiteral("cmdStopListen"), QStringLiteral("Stop Listening to I2C"),
           {listen, bottomTop + 56, 156, 26})
        ->setEnabled(false);
    auto* device = frame(w, QStringLiteral("fraHandle"), QStringLiteral("Device Handle"),
                         {listen, bottomTop + 84, 208, 50});
    button(device, QStringLiteral("cmdOpen"), QStringLiteral("Open  Device"), {8, 18, 92, 26});
    button(device, QStringLiteral("cmdClose"), QStringLiteral("Close  Device"), {108, 18, 92, 26})
        ->setEnabled(false);

    // Controls that are in the design but never seen or never act.
    auto* exitButton = button(w, QStringLiteral("CommandButton1"), QStringLiteral("Exit"),
                              {width - 112, bottomTop + 24, 100, 32});
    exitButton->setFont(arial(12, true));
    exitButton->hide();
    button(w, QStringLiteral("Command5"), QStringLiteral("USB Re-Connect"), {width - 112, bottomTop + 60, 100, 26})
        ->hide();
    auto* portIo = frame(w, QStringLiteral("fraPortIo"), QStringLiteral("Port I/O"), {width - 40, middleTop, 150, 110});
    for (const auto& [name, caption, y] : {std::tuple{"cmdConfigIo", "Configure I/O", 20},
                                           std::tuple{"cmdWriteIo", "Write I/O", 50},
                                           std::tuple{"cmdReadIo", "Read I/O", 80}}) {
        button(portIo, latin1(name), latin1(caption), {10, y, 130, 24})->setEnabled(false);
    }
    portIo->hide();
    if (d.hasLabel10)
        add<QLabel>(w, QStringLiteral("Label10"), {cluster, 70, 124, 16});
    if (d.hasTimer1)
        timer(w, QStringLiteral("Timer1"));

    for (const char* name : {"tmrUSBcheck", "tmrDetect"})
        timer(w, latin1(name))->setInterval(kTimerIntervalMs);

    for (const ToolTip& tip : d.toolTips) {
        if (auto* target = w->findChild<QWidget*>(latin1(tip.control)))
            target->setToolTip(latin1(tip.text));
    }
}

}  // namespace brelgo
