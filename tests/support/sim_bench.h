// The simulated bridge board as a test bench: a fresh board and program-wide
// link state for each test, and the frames that crossed the wire.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "kdxsys.h"
#include "kx_sim.h"
#include "lnbapps.h"

namespace brelgo::test {

class SimBench {
public:
    explicit SimBench(const char* chip = "qv450")
    {
        framesPath_ = dir_.filePath(QStringLiteral("frames.txt"));
        qputenv("KX_SIM_FRAMES", framesPath_.toLocal8Bit());
        qputenv("KX_SIM_CHIP", chip);
        KXSIM_Reset();
        qunsetenv("KX_SIM_FRAMES");
        qunsetenv("KX_SIM_CHIP");
        resetLink();
    }

    ~SimBench()
    {
        if (hDriver > 0)
            kdxsys::KXU_UninitWnd(hDriver);
        resetLink();
    }

    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    // Every frame moved so far, one line each: "OUT 02: 04 00 02 20 48 60".
    QStringList frames() const
    {
        QFile file(framesPath_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void clearFrames() const { QFile::remove(framesPath_); }

    // Program-wide link state as at program start, but for the colours.
    static void resetLink()
    {
        UsbOpen = kFalse;
        DeviceAttached = kFalse;
        BridgeMode = 0;
        hDriver = 0;
        hDevice = 0;
        LastStatus = 0;
        AttachCtx = AttachContext{};
        XferPipe = 0;
        XferLength = 0;
        XferDone = 0;
        XferBuf.clear();
        InitGlobals();
    }

private:
    QTemporaryDir dir_;
    QString framesPath_;
};

}  // namespace brelgo::test
