// The kit when no backend is chosen: it initialises, finds no board, and the
// simulated board's controls refuse.
#include <QTest>

#include "bridge_board.h"
#include "kx_sim.h"
#include "kx_utils.h"

class TestKitWithoutBoard : public QObject {
    Q_OBJECT

private slots:
    void findsNoBoard()
    {
        int attaches = 0;
        // The callback counts into the int passed as its user pointer, so a count still at zero
        // after dispatch shows that no board ever reached the caller, not merely that dispatch
        // returned nothing.
        KxEventTable events{[](KX_HANDLE, const KxDeviceRecord*, void* user) -> int32_t {
                                ++*static_cast<int*>(user);
                                return -1;
                            },
                            nullptr, nullptr, &attaches};
        KxDeviceMatch bridge{BRIDGE_VENDOR_ID, BRIDGE_PRODUCT_ID, 0, 0, 0, 0, 0};
        KX_HANDLE driver = 0;
        // Even with no backend chosen, initialising succeeds and yields a nonzero kit handle that
        // must later be released.
        QCOMPARE(KXU_Init(&driver, &bridge, 1, &events, 1), KX_SUCCESS);
        QVERIFY(driver != 0);
        QCOMPARE(KXU_DispatchEvents(), 0u);
        QCOMPARE(attaches, 0);
        QCOMPARE(KXU_UninitWnd(driver), KX_SUCCESS);
    }

    void simulatorControlsRefuse()
    {
        // Every simulator control answers -1 here, since no simulated board exists for it to act
        // on.
        QCOMPARE(KXSIM_Plug("qv450"), -1);
        QCOMPARE(KXSIM_Unplug(), -1);
        QCOMPARE(KXSIM_FailNext("KXU_Transfer", 1), -1);
        QCOMPARE(KXSIM_Reset(), -1);
    }
};

QTEST_GUILESS_MAIN(TestKitWithoutBoard)
#include "tst_kit_without_board.moc"
