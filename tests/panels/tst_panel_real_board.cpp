// One panel's whole job over the libusb backend, against a bridge board on an
// emulated USB bus: open, write, read back, toggle, write again, close.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "emulated_bridge.h"
#include "forms.h"
#include "lnbapps.h"
#include "log_box.h"
#include "panel_form.h"
#include "recorded_messages.h"
#include "sim_bench.h"

using namespace brelgo;

class TestPanelRealBoard : public QObject {
    Q_OBJECT

private slots:
    void openWriteReadClose()
    {
        kx::test::EmulatedBridge bridge;
        QVERIFY(kx::test::EmulatedBridge::active());
        QVERIFY(bridge.plug("qv430"));
        test::SimBench::resetLink();
        test::RecordedMessages boxes;
        PanelForm& panel = *panelForm(QStringLiteral("frmqv430"));
        panel.Show();
        QWidget* w = panel.window();
        const auto text = [w](const char* name) { return w->findChild<QWidget*>(QLatin1String(name))->property("text").toString(); };
        const auto chip = [&bridge](int reg) {
            return *bridge.withBoard([reg](kx::sim::Board& b) { return b.registerValue(reg); });
        };

        w->findChild<QPushButton*>(QStringLiteral("cmdOpen"))->click();
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QStringLiteral(" | "))));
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

        w->findChild<QPushButton*>(QStringLiteral("cmdTTH"))->click();
        w->findChild<QPushButton*>(QStringLiteral("cmdWriteI2C"))->click();
        QCOMPARE(chip(2), std::uint8_t(0x24));
        QCOMPARE(text("txtTTH"), QStringLiteral("1"));
        QCOMPARE(text("DataSet2_Show"), QStringLiteral(" 36"));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!w->findChild<LogBox*>(QStringLiteral("txtLog"))->toPlainText().contains(QStringLiteral("failed")));

        w->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
        QCOMPARE(UsbOpen, kFalse);
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(panel.Unload());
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
        QTest::qWait(20);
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
