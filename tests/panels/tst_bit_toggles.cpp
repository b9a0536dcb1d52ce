// The bit buttons of the chip panels and the register image behind them: a
// toggle flips its caption and puts exactly its own bit of RegImage equal to
// the new caption; a caption-only button does nothing at all; the image
// outlives the window.
//
// The register maps are written out here on their own rather than taken from
// the panel tables.

#include <QTest>
#include <QSignalSpy>

#include <QLineEdit>
#include "log_box.h"
#include <QPushButton>

#include <array>
#include <cstdint>
#include <utility>

#include "forms.h"
#include "kdxsys.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "shown_panel.h"

using namespace brelgo;

namespace {

// One register row: its eight bit buttons from bit 7 to bit 0, blank
// separated; "*" marks a toggle.
struct PanelMap {
    const char* panel;
    int toggleCount;
    std::array<const char*, kMaxRegisters> rows;  // SR1 first; nullptr past the last register
};

const PanelMap kMaps[] = {
    {"frmqv430",
     38,
     {
         "CMDSR1H cmdSR1M* CmdSR1L* cmdOTF* cmdCABF* cmdOUVF* cmdOLF* cmdBCF1",
         "cmdSR2H cmdSR2M* cmdSR2L* cmdENT* cmdMSEL* cmdTTH* cmdSP22 cmdSP21",
         "cmdSR3H cmdSR3M cmdSR3L cmdDCL* cmdVSPEN* cmdISELR* cmdISELH* cmdISELL*",
         "cmdSR4H cmdSR4M cmdSR4L cmdEN* Command2 Command6 cmdVTOP* cmdVBOT*",
         "cmdSR5H cmdSR5M* cmdSR5L* cmdOTF2* cmdCABF2* cmdOUVF2* cmdOLF2* cmdBCF2",
         "cmdSR6H cmdSR6M* cmdSR6L* cmdENT2* cmdMSEL2* cmdTTH2* cmdSP62 cmdSP61",
         "cmdSR7H cmdSR7M cmdSR7L cmdDCL2* cmdVSPEN2* cmdISELR2* cmdISELH2* cmdISELL2*",
         "cmdSR8H cmdSR8M cmdSR8L cmdEN2* Command84 Command83 cmdVTOP2* cmdVBOT2*",
     }},
    {"frmqv440",
     18,
     {
         "CMDSR1H cmdSR1M* CmdSR1L* cmdOTF* cmdCABF* cmdOUVF* cmdOLF* cmdBCF",
         "cmdSR2H cmdSR2M* cmdSR2L* cmdENT* cmdMSEL* cmdTTH* cmdSP22 cmdSP21",
         "cmdSR3H cmdSR3M cmdSR3L cmdDCL* cmdVSPEN* Command6 cmdISELH* cmdISELL*",
         "cmdSR4H cmdSR4M cmdSR4L cmdEN* Command13 Command14 cmdVTOP* cmdVBOT*",
     }},
    {"frmqv420",
     11,
     {
         "cmdSR1 cmdDCL* cmdISEL1* cmdENT1* cmdLLC1* cmdVSEL1* cmdEN1* cmdOLF1",
         "cmdSR2 cmdISEL2* cmdENT2* cmdLLC2* cmdVSEL2* cmdEN2* cmdOTF cmdOLF2",
     }},
    {"frmqv410",
     11,
     {
         "cmdSR1 cmdDCL* cmdISEL1* cmdENT1* cmdLLC1* cmdVSEL1* cmdEN1* cmdOLF1",
         "cmdSR2 cmdISEL2* cmdENT2* cmdLLC2* cmdVSEL2* cmdEN2* cmdOTF cmdOLF2",
     }},
    {"frmqv450",
     16,
     {
         "CMDSR1H cmdSR1M CmdSR1L cmdOTF* cmdCABF* cmdOUVF* cmdOLF* cmdBCF*",
         "cmdSR2H cmdSR2M cmdSR2L cmdENT* cmdMSEL* cmdTTH* cmdSP22 cmdSP21",
         "cmdSR3H cmdSR3M cmdSR3L cmdRES cmdVSPEN* cmdDCL* cmdISELH* cmdISELL*",
         "cmdSR4H cmdSR4M cmdSR4L cmdEN* cmdDLIN* Cmd14 cmdVTOP* cmdVBOT*",
     }},
};

struct BitButton {
    QString panel;
    QString button;
    int reg;  // k of SRk
    int bit;
    bool toggle;
};

QList<BitButton> bitButtons()
{
    QList<BitButton> all;
    for (const PanelMap& map : kMaps) {
        for (int k = 1; k <= kMaxRegisters && map.rows[k - 1]; ++k) {
            const QStringList names = QString::fromLatin1(map.rows[k - 1]).split(QLatin1Char(' '));
            for (int i = 0; i < names.size(); ++i) {
                QString name = names[i];
                const bool toggle = name.endsWith(QLatin1Char('*'));
                name.remove(QLatin1Char('*'));
                all.append({QString::fromLatin1(map.panel), name, k, 7 - i, toggle});
            }
        }
    }
    return all;
}

using Image = std::array<std::uint8_t, kMaxRegisters + 1>;

QString hex(const Image& image)
{
    QStringList bytes;
    for (int k = 1; k <= kMaxRegisters; ++k)
        bytes << QStringLiteral("%1").arg(image[k], 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(' '));
}

using test::ShownPanel;

// Every button caption and text box of the window, by name.
QHash<QString, QString> texts(QWidget* window)
{
    QHash<QString, QString> all;
    for (auto button : window->findChildren<QPushButton*>())
        all.insert(button->objectName(), button->text());
    for (auto box : window->findChildren<QLineEdit*>())
        all.insert(box->objectName(), box->text());
    return all;
}

// The bit buttons are disabled at load on every panel but the QV430 one;
// enabling them belongs to Open, so the tests switch them on by hand.
QPushButton* usableButton(QWidget* window, const QString& name)
{
    auto button = window->findChild<QPushButton*>(name);
    if (button)
        button->setEnabled(true);
    return button;
}

void addButtonRows(bool toggles)
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("bit");
    for (const BitButton& b : bitButtons()) {
        if (b.toggle == toggles)
            QTest::newRow(qPrintable(b.panel + QLatin1Char('/') + b.button)) << b.panel << b.button << b.reg << b.bit;
    }
}

}  // namespace

class TestBitToggles : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(!UsbOpen); }

    void mapsAreComplete();
    void imageStartsAtZero_data();
    void imageStartsAtZero();
    void toggleFlipsCaptionAndOwnBit_data() { addButtonRows(true); }
    void toggleFlipsCaptionAndOwnBit();
    void captionOnlyButtonChangesNothing_data() { addButtonRows(false); }
    void captionOnlyButtonChangesNothing();
    void toggleFollowsCaptionNotImage_data();
    void toggleFollowsCaptionNotImage();
    void imageOutlivesWindow();
};

// Guards this file's own tables: eight buttons a row, the toggle count of each panel.
void TestBitToggles::mapsAreComplete()
{
    int total = 0;
    for (const PanelMap& map : kMaps) {
        int toggles = 0;
        for (const BitButton& b : bitButtons()) {
            if (b.panel == QLatin1String(map.panel) && b.toggle)
                ++toggles;
        }
        QCOMPARE(toggles, map.toggleCount);
        for (const char* row : map.rows) {
            if (row)
                QCOMPARE(QString::fromLatin1(row).split(QLatin1Char(' ')).size(), 8);
        }
        total += toggles;
    }
    QCOMPARE(total, 94);
}

void TestBitToggles::imageStartsAtZero_data()
{
    QTest::addColumn<QString>("panel");
    for (const PanelMap& map : kMaps)
        QTest::newRow(map.panel) << QString::fromLatin1(map.panel);
}

// Runs before any other test here touches a panel: the image is all zero
// until Open loads the chip's defaults.
void TestBitToggles::imageStartsAtZero()
{
    QFETCH(QString, panel);
    PanelForm* form = panelForm(panel);
    QVERIFY(form);
    QCOMPARE(hex(form->RegImage), hex(Image{}));
    ShownPanel shown(panel);
    QVERIFY(shown.window());
    QCOMPARE(hex(form->RegImage), hex(Image{}));
}

void TestBitToggles::toggleFlipsCaptionAndOwnBit()
{
    QFETCH(QString, panel);
    QFETCH(QString, button);
    QFETCH(int, reg);
    QFETCH(int, bit);

    test::RecordedMessages rec;
    ShownPanel shown(panel);
    QWidget* w = shown.window();
    QVERIFY(w);
    PanelForm* form = shown.form();
    QPushButton* b = usableButton(w, button);
    QVERIFY(b);

    const Image before = form->RegImage;
    const auto textsBefore = texts(w);
    const QString caption = b->text();
    QVERIFY(caption == QLatin1String("0") || caption == QLatin1String("1"));
    const QString flipped = caption == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
    const auto mask = static_cast<std::uint8_t>(1u << bit);

    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->text(), flipped);
    Image expected = before;
    expected[reg] = flipped == QLatin1String("1") ? (expected[reg] | mask) : (expected[reg] & ~mask);
    QCOMPARE(hex(form->RegImage), hex(expected));
    auto textsAfter = texts(w);
    textsAfter[button] = caption;
    QCOMPARE(textsAfter, textsBefore);

    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->text(), caption);
    expected[reg] = caption == QLatin1String("1") ? (expected[reg] | mask) : (expected[reg] & ~mask);
    QCOMPARE(hex(form->RegImage), hex(expected));
    QCOMPARE(texts(w), textsBefore);

    // A toggle sends nothing and says nothing.
    QCOMPARE(rec.texts, QStringList());
    QCOMPARE(w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText(), QString());

    form->RegImage = before;
}

void TestBitToggles::captionOnlyButtonChangesNothing()
{
    QFETCH(QString, panel);
    QFETCH(QString, button);

    test::RecordedMessages rec;
    ShownPanel shown(panel);
    QWidget* w = shown.window();
    QVERIFY(w);
    PanelForm* form = shown.form();
    QPushButton* b = usableButton(w, button);
    QVERIFY(b);

    const Image before = form->RegImage;
    const auto textsBefore = texts(w);
    // One click: two would hide a toggle that flips and flips back.
    QTest::mouseClick(b, Qt::LeftButton);

    QCOMPARE(hex(form->RegImage), hex(before));
    QCOMPARE(texts(w), textsBefore);
    QCOMPARE(rec.texts, QStringList());
    QCOMPARE(w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText(), QString());
}

void TestBitToggles::toggleFollowsCaptionNotImage_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("bit");
    const std::pair<const char*, const char*> picks[] = {
        {"frmqv430", "cmdOLF"}, {"frmqv430", "cmdSR6M"}, {"frmqv440", "cmdISELH"},
        {"frmqv420", "cmdLLC2"}, {"frmqv410", "cmdDCL"},  {"frmqv450", "cmdDLIN"},
    };
    for (const auto& [panel, button] : picks) {
        for (const BitButton& b : bitButtons()) {
            if (b.panel == QLatin1String(panel) && b.button == QLatin1String(button))
                QTest::newRow(qPrintable(b.panel + QLatin1Char('/') + b.button)) << b.panel << b.button << b.reg << b.bit;
        }
    }
}

// A caption showing "1" over an image bit of 0: the first click makes the
// caption "0" and leaves the bit 0, the second makes both 1.
void TestBitToggles::toggleFollowsCaptionNotImage()
{
    QFETCH(QString, panel);
    QFETCH(QString, button);
    QFETCH(int, reg);
    QFETCH(int, bit);

    ShownPanel shown(panel);
    QWidget* w = shown.window();
    QVERIFY(w);
    PanelForm* form = shown.form();
    QPushButton* b = usableButton(w, button);
    QVERIFY(b);

    const Image saved = form->RegImage;
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    // Every other bit set, so a wrong mask shows.
    form->RegImage[reg] = static_cast<std::uint8_t>(0xFF & ~mask);
    const Image start = form->RegImage;
    b->setText(QStringLiteral("1"));

    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->text(), QStringLiteral("0"));
    QCOMPARE(hex(form->RegImage), hex(start));

    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(b->text(), QStringLiteral("1"));
    Image expected = start;
    expected[reg] = 0xFF;
    QCOMPARE(hex(form->RegImage), hex(expected));

    form->RegImage = saved;
}

// Unloading keeps the panel's image; the next load shows the design captions
// again, whatever the image holds.
void TestBitToggles::imageOutlivesWindow()
{
    const QString panel = QStringLiteral("frmqv430");
    PanelForm* form = panelForm(panel);
    QVERIFY(form);
    const Image saved = form->RegImage;
    Image clicked;
    {
        ShownPanel shown(panel);
        QWidget* w = shown.window();
        QVERIFY(w);
        for (const char* name : {"cmdOLF", "cmdDCL2", "cmdSR2L"})
            QTest::mouseClick(usableButton(w, QLatin1String(name)), Qt::LeftButton);
        clicked = form->RegImage;
        Image expected = saved;
        expected[1] |= 0x02;                                        // OLF
        expected[7] |= 0x10;                                        // DCL2
        expected[2] = static_cast<std::uint8_t>(expected[2] & ~0x20);  // SR2L, whose caption starts at "1"
        QCOMPARE(hex(clicked), hex(expected));
    }
    QVERIFY(!form->isLoaded());
    QCOMPARE(hex(form->RegImage), hex(clicked));

    ShownPanel again(panel);
    QWidget* w = again.window();
    QVERIFY(w);
    QCOMPARE(hex(form->RegImage), hex(clicked));
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdOLF"))->text(), QStringLiteral("0"));
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdDCL2"))->text(), QStringLiteral("0"));
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdSR2L"))->text(), QStringLiteral("1"));

    form->RegImage = saved;
}

QTEST_MAIN(TestBitToggles)
#include "tst_bit_toggles.moc"
