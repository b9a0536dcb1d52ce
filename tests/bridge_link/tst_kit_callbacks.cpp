// The link's side of the kit: binding by name, status texts, pipe records,
// the event table, and the attach and detach callbacks as the kit delivers
// them through the event loop.
#include <QCoreApplication>
#include <QTest>

#include "fake_panel.h"
#include "generic_usb_lib.h"
#include "kdxsys.h"
#include "kx_sim.h"
#include "lnbapps.h"

using namespace brelgo;

namespace {

// Indicator colours the link paints on "ShpAttach": green after an attach, red after a detach.
const QColor kLightGreen(0, 255, 0);
const QColor kLightRed(255, 0, 0);

// As an open does: the match and event tables, then the kit's initialise.
KX_STATUS initialiseKit()
{
    // Only the bridge's vendor and product ids are set; the other five fields of the match entry
    // are zero.
    UsbMatch = DeviceMatch{static_cast<std::uint16_t>(kBridgeVendorId), static_cast<std::uint16_t>(kBridgeProductId),
                           0, 0, 0, 0, 0};
    // The attach callback selects interface 0, alternate setting 0, from this context.
    AttachCtx.InterfaceNum = 0;
    AttachCtx.AlternateSetting = 0;
    // FillEventTable sets only the attach and detach pointers, so pUserData must be set afterwards
    // on its own.
    FillEventTable(UsbEvents, DeviceAttach, DeviceDetach);
    // The kit hands this pointer back to both callbacks as their last argument, which is how they
    // reach AttachCtx.
    UsbEvents.pUserData = &AttachCtx;
    // One match entry and one event table; on success the driver handle is written to hDriver.
    return kdxsys::KXU_InitWnd(&hDriver, &UsbMatch, 1, &UsbEvents, 1, 0);
}

// Callbacks arrive through the event loop, so tests run it a counted number of times after each
// kit call before checking state.
void yields(int count)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

class TestKitCallbacks : public QObject {
    Q_OBJECT

    test::FakePanel* panel = nullptr;

private slots:
    // Each test gets a fresh panel and reset globals, so an attach recorded by one test cannot
    // leak into the next.
    void init()
    {
        panel = new test::FakePanel;
        InitGlobals();
        DeviceAttached = kFalse;
        AttachCtx = AttachContext{};
        hDriver = 0;
        // The test controls the board through the kit the program bound.
        QCOMPARE(kdxsys::KXU_ResetDevice(0, 0), KX_STATUS_INVALID_HANDLE);
        // After this reset a board is plugged in, which is why an initialise alone leads to an
        // attach.
        QCOMPARE(KXSIM_Reset(), 0);
    }

    // The two yields let any pending detach run while the panel still exists.
    void cleanup()
    {
        kdxsys::KXU_UninitWnd(hDriver);
        yields(2);
        delete panel;
    }

    // A board already plugged in is taken within the ten yields of an open.
    void boardPresentAtInitAttachesWithinTenYields()
    {
        QCOMPARE(initialiseKit(), KX_SUCCESS);
        // A positive handle shows the kit accepted the tables.
        QVERIFY(hDriver > 0);
        QCOMPARE(DeviceAttached, kFalse);  // nothing runs inside the kit's call
        yields(10);
        QCOMPARE(DeviceAttached, kTrue);
        QVERIFY(AttachCtx.DeviceHandle != 0);
        QCOMPARE(AttachCtx.Status, 0u);
        QCOMPARE(panel->fill("ShpAttach"), kLightGreen);
        // Attaching paints only the attach indicator; the handle status shape keeps no fill at
        // all.
        QVERIFY(!panel->control(QStringLiteral("ShpHandleStatus"))->property("FillColor").isValid());
        QCOMPARE(panel->logText(), QString());  // the diagnostic lines go nowhere
    }

    // Unplugging clears the handle and paints red within two yields; replugging attaches again
    // with a handle different from the first.
    void unplugDetachesAndReplugTakesANewHandle()
    {
        initialiseKit();
        yields(10);
        const std::uint32_t first = AttachCtx.DeviceHandle;
        KXSIM_Unplug();
        yields(2);
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(AttachCtx.DeviceHandle, 0u);
        QCOMPARE(panel->fill("ShpAttach"), kLightRed);
        KXSIM_Plug("qv430");
        yields(2);
        QCOMPARE(DeviceAttached, kTrue);
        QVERIFY(AttachCtx.DeviceHandle != 0 && AttachCtx.DeviceHandle != first);
        QCOMPARE(panel->fill("ShpAttach"), kLightGreen);
    }

    // Each row: a handle left recorded or not, the interface selection
    // succeeding or failing, and the indicator's colour before the attach.
    void attach_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("selectionFails");
        QTest::addColumn<QColor>("colourAfter");
        QTest::newRow("fresh, selected") << false << false << kLightGreen;
        QTest::newRow("handle recorded, selected") << true << false << kLightGreen;
        // A failed selection with nothing recorded paints nothing, so the blue set before the plug
        // stays.
        QTest::newRow("fresh, selection fails: colour as before") << false << true << QColor(Qt::blue);
        // A failed selection with a handle recorded clears it and paints red, as a detach would.
        QTest::newRow("handle recorded, selection fails") << true << true << kLightRed;
    }

    void attach()
    {
        QFETCH(bool, recorded);
        QFETCH(bool, selectionFails);
        QFETCH(QColor, colourAfter);
        // Unplugging first means no board is present at initialise, so the only attach comes from
        // the plug below.
        KXSIM_Unplug();
        initialiseKit();
        yields(2);
        // Blue is a colour the link never paints, so it shows whether the attach painted at all.
        panel->control(QStringLiteral("ShpAttach"))->setProperty("FillColor", QColor(Qt::blue));
        if (recorded) {
            // A handle left from an earlier attach; on success it must be replaced, never kept.
            AttachCtx.DeviceHandle = 4242;
            DeviceAttached = kTrue;
        }
        if (selectionFails)
            KXSIM_FailNext("KXU_SetInterface", KX_STATUS_REFUSED);
        KXSIM_Plug("qv450");
        yields(2);
        QCOMPARE(panel->fill("ShpAttach"), colourAfter);
        if (selectionFails) {
            QCOMPARE(AttachCtx.DeviceHandle, 0u);
            QCOMPARE(AttachCtx.Status, KX_STATUS_REFUSED);
            QCOMPARE(DeviceAttached, kFalse);
        } else {
            QVERIFY(AttachCtx.DeviceHandle != 0 && AttachCtx.DeviceHandle != 4242);
            QCOMPARE(AttachCtx.Status, 0u);
            QCOMPARE(DeviceAttached, kTrue);
        }
    }

    // The detach clears the context's handle whatever handle the kit passes (999 here, 5 recorded)
    // and leaves hDevice alone.
    void detachClearsWhateverHandleItNames()
    {
        AttachCtx.DeviceHandle = 5;
        DeviceAttached = kTrue;
        hDevice = 5;
        DeviceDetach(999, &AttachCtx);
        QCOMPARE(AttachCtx.DeviceHandle, 0u);
        QCOMPARE(DeviceAttached, kFalse);
        QCOMPARE(hDevice, 5u);
        QCOMPARE(panel->fill("ShpAttach"), kLightRed);
    }

    void callbacksWithoutALoadedPanelPaintNothing()
    {
        // Without a panel the callback still updates the attached flag; it only skips painting.
        ActivePanel = nullptr;
        DeviceDetach(1, &AttachCtx);
        QCOMPARE(DeviceAttached, kFalse);
    }

    // SetPipesInfo takes the pipe count from InterfaceDescriptor[4]: with 0 it returns false and
    // leaves the vector as it was; with 3 it replaces the vector with the three records.
    void pipesInfo()
    {
        KxPipeInfo records[3] = {{0x01, 2, 64, 0, 0}, {0x81, 2, 64, 0, 0}, {0x02, 3, 8, 1, 0}};
        AltSetting alt{};
        alt.pPipes = records;
        std::vector<PipeInfo> pipes(1, PipeInfo{0x55, 0, 0, 0, 0});

        alt.InterfaceDescriptor[4] = 0;
        QVERIFY(!SetPipesInfo(alt, pipes));
        QCOMPARE(pipes.size(), 1u);
        QCOMPARE(pipes[0].PipeNum, 0x55u);

        alt.InterfaceDescriptor[4] = 3;
        QVERIFY(SetPipesInfo(alt, pipes));
        QCOMPARE(pipes.size(), 3u);
        QCOMPARE(pipes[2].PipeNum, 0x02u);
        QCOMPARE(pipes[2].PipeType, 3u);
        // The record's fourth field, 1, arrives as Interval.
        QCOMPARE(pipes[2].Interval, 1u);
    }

    void fillEventTableLeavesTheOtherFields()
    {
        int user = 0;
        // A lambda without captures converts to the callback's function pointer type, so it can be
        // compared afterwards.
        const KxPowerChangeCallback power = [](KX_HANDLE, std::uint32_t, void*) {};
        EventTable table{nullptr, nullptr, power, &user};
        FillEventTable(table, DeviceAttach, DeviceDetach);
        QVERIFY(table.pfAttach == &DeviceAttach);
        QVERIFY(table.pfDetach == &DeviceDetach);
        QVERIFY(table.pfPowerChange == power);
        QCOMPARE(table.pUserData, static_cast<void*>(&user));
    }

    void statusTexts()
    {
        QCOMPARE(StatusToText(KX_STATUS_TIMEOUT), QStringLiteral("The transfer timed out"));
        QCOMPARE(StatusToText(0x7654321u), QString());  // the kit's text starts with its NUL
    }
};

QTEST_MAIN(TestKitCallbacks)
#include "tst_kit_callbacks.moc"
