// One panel's whole job over the libusb backend, against a bridge board on an
// emulated USB bus: open, write, read back, toggle, write again, close; and
// an open beside descriptors cut short.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <span>

#include "emulated_bridge.h"
#include "forms.h"
#include "lnbapps.h"
#include "log_box.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "event_waits.h"
#include "shown_panel.h"
#include "sim_bench.h"

using namespace brelgo;
using kx::test::EmulatedBridge;

class TestPanelRealBoard : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatedBridge> bridge;
    std::unique_ptr<test::RecordedMessages> boxes;
    std::unique_ptr<test::ShownPanel> panel;

    // The QV430 panel on a fresh link, as the program starts it, with the
    // bus as the test has set it up.
    QWidget* showPanel()
    {
        test::SimBench::resetLink();
        panel = std::make_unique<test::ShownPanel>(QStringLiteral("frmqv430"));
        return panel->window();
    }

    static void click(QWidget* w, const char* button) { w->findChild<QPushButton*>(QLatin1String(button))->click(); }

private slots:
    void init()
    {
        bridge = std::make_unique<EmulatedBridge>();
        QVERIFY(EmulatedBridge::active());
        boxes = std::make_unique<test::RecordedMessages>();
    }

    // Whatever a case left open is closed before the bus goes.
    void cleanup()
    {
        if (panel && UsbOpen)
            click(panel->window(), "cmdClose");
        panel.reset();
        boxes.reset();
        bridge.reset();
    }

    void openWriteReadClose()
    {
        QVERIFY(bridge->plug("qv430"));
        QWidget* w = showPanel();
        const auto text = [w](const char* name) { return w->findChild<QWidget*>(QLatin1String(name))->property("text").toString(); };
        const auto chip = [this](int reg) {
            return *bridge->withBoard([reg](kx::sim::Board& b) { return b.registerValue(reg); });
        };

        click(w, "cmdOpen");
        QVERIFY2(boxes->texts.isEmpty(), qPrintable(boxes->texts.join(QStringLiteral(" | "))));
        QCOMPARE(UsbOpen, kTrue);
        QCOMPARE(DeviceAttached, kTrue);
        QCOMPARE(BridgeMode, 1);
        // The defaults reached the chip, but for its own fault bits.
        const std::uint8_t expected[] = {0x00, 0x20, 0x4C, 0x60, 0x80, 0xA0, 0xCC, 0xE0};
        for (int k = 1; k <= 8; ++k)
            QCOMPARE(chip(k), expected[k - 1]);
        QCOMPARE(text("DataSet3_Show"), QStringLiteral(" 76"));
        QCOMPARE(text("txtVSPEN"), QStringLiteral("1"));
        QCOMPARE(text("txtOLF"), QStringLiteral("0"));

        click(w, "cmdTTH");
        click(w, "cmdWriteI2C");
        QCOMPARE(chip(2), std::uint8_t(0x24));
        QCOMPARE(text("txtTTH"), QStringLiteral("1"));
        QCOMPARE(text("DataSet2_Show"), QStringLiteral(" 36"));
        QVERIFY(boxes->texts.isEmpty());
        QVERIFY(!w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText().contains(QStringLiteral("failed")));

        click(w, "cmdClose");
        QCOMPARE(UsbOpen, kFalse);
        QVERIFY(boxes->texts.isEmpty());
        QVERIFY(panel->form()->Unload());
    }

    // Descriptors cut off inside an endpoint descriptor. Another device's
    // leave the open untouched; the board's own get it refused by the
    // interface selection in the attach callback, with the kit's status.
    void openWithDescriptorsCutOff_data()
    {
        QTest::addColumn<bool>("boardCutOff");
        QTest::addColumn<uint>("attachStatus");
        QTest::newRow("another device's") << false << 0u;
        QTest::newRow("the board's") << true << uint(KX_STATUS_BAD_DESCRIPTORS);
    }

    void openWithDescriptorsCutOff()
    {
        QFETCH(bool, boardCutOff);
        QFETCH(uint, attachStatus);
        if (boardCutOff) {
            QVERIFY(bridge->plug("qv430", std::span(EmulatedBridge::kDescriptors).first(38)));
        } else {
            QVERIFY(bridge->addStranger(EmulatedBridge::kForeignCutOff));
            QVERIFY(bridge->plug("qv430"));
        }
        QWidget* w = showPanel();

        click(w, "cmdOpen");
        QCOMPARE(UsbOpen, kTrue);
        QCOMPARE(AttachCtx.Status, attachStatus);
        QCOMPARE(DeviceAttached, boardCutOff ? kFalse : kTrue);
        // A refused board: every frame of the set-up finds no board.
        QCOMPARE(boxes->texts.contains(QStringLiteral("Write GPIOPipe .. USB Not opened")), boardCutOff);
        QCOMPARE(boxes->texts.isEmpty(), !boardCutOff);
    }

    // A second "Open  Device" clicked while the first open still yields
    // leaves no second kit handle holding the board: after Close the board
    // is free and its release was reported, and the next Open gets it.
    void aSecondOpenDuringAnOpenLeavesTheBoardFree()
    {
        kx::test::EmulatedBridge bridge;
        QVERIFY(bridge.plug("qv440"));
        test::SimBench::resetLink();
        test::RecordedMessages boxes;
        PanelForm& panel = *panelForm(QStringLiteral("frmqv440"));
        panel.Show();
        QWidget* w = panel.window();
        const auto click = [w](const char* name) { w->findChild<QPushButton*>(QLatin1String(name))->click(); };
        const auto log = [w] { return w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText(); };

        QTimer::singleShot(0, w, [&] { click("cmdOpen"); });
        click("cmdOpen");
        QVERIFY(test::settle());
        QCOMPARE(log().count(QStringLiteral("Please verify that the device is attached...")), 1);
        QCOMPARE(bridge.claims(), 1u);
        click("cmdClose");
        QCOMPARE(bridge.claims(), 0u);
        QCOMPARE(DeviceAttached, kFalse);

        click("cmdOpen");
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QStringLiteral(" | "))));
        QVERIFY(!log().contains(QStringLiteral("80000006")));
        QCOMPARE(DeviceAttached, kTrue);
        QCOMPARE(bridge.claims(), 1u);
        click("cmdClose");
        QVERIFY(panel.Unload());
    }
};

QTEST_MAIN(TestPanelRealBoard)
#include "tst_panel_real_board.moc"
