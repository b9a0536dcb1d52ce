// Benchmarks of the panels' hot paths, on the simulated bridge board:
//   one complete read-back exchange per panel (request, reply, test, decode
//   into every box; the window is loaded but not shown, so nothing paints),
//   and the log append at 1, 10 000 and 100 000 lines already in the box.
// With --log-day: a simulated day of listening (864 000 ticks of four lines)
// into one log box, for time and memory. Run through scripts/bench.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <QApplication>
#include <QElapsedTimer>

#include "forms.h"
#include "generic_usb_lib.h"
#include "kx_sim.h"
#include "lnbapps.h"
#include "log_box.h"
#include "message_box.h"
#include "panel_form.h"

using namespace brelgo;

namespace {

// Any message box during a benchmark is a fault of the bench: count it.
class CountedMessages final : public MessageBoxes {
public:
    void ok(const QString&) override { ++count; }
    int count = 0;
};

CountedMessages boxes;

void readBack(benchmark::State& state, const char* formName, const char* chip)
{
    KXSIM_Plug(chip);
    PanelForm& panel = *panelForm(QLatin1String(formName));
    panel.Show();
    panel.window()->hide();
    panel.cmdOpen_Click();
    const int before = boxes.count;
    for (auto _ : state)
        panel.cmdReadI2c_Click();
    state.counters["boxes"] = boxes.count - before;
    panel.cmdClose_Click();
    panel.Unload();
}

const QString kLine = QStringLiteral("Reading from pipe &H82 ...");
const QString kCrLfText = QStringLiteral("\r\n");

// Appends at a box that already holds state.range(0) lines; each run adds
// a few thousand more, which is "about that many" for the figures here.
void logAppend(benchmark::State& state)
{
    LogBox box;
    box.resize(420, 110);
    box.setMaximumLines(kLogCapacityLines);
    for (std::int64_t i = 1; i < state.range(0); ++i)
        AppendText(&box, kLine, kCrLfText, false);
    for (auto _ : state)
        AppendText(&box, kLine, kCrLfText, false);
    state.counters["lines"] = box.lineCount();
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// A day of listening: 864 000 ticks of four lines into one panel's log box.
void logDay()
{
    const std::int64_t ticks = 864000;
    LogBox box;
    box.resize(420, 110);
    box.setMaximumLines(kLogCapacityLines);
    const long before = residentKb();
    QElapsedTimer clock;
    clock.start();
    long atCapacity = -1;
    for (std::int64_t tick = 0; tick < ticks; ++tick) {
        AppendText(&box, QStringLiteral("Writing to pipe &H2 ..."), kCrLfText, false);
        AppendText(&box, QStringLiteral("Transferred 3 bytes."), kCrLfText, false);
        AppendText(&box, kLine, kCrLfText, false);
        AppendText(&box, QStringLiteral("Transferred 9 bytes."), kCrLfText, false);
        if (atCapacity < 0 && box.lineCount() >= kLogCapacityLines)
            atCapacity = residentKb();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const long after = residentKb();
    std::printf("log day: %lld appends in %.1f s (%.2f us each); %d lines kept (capacity %d)\n",
                static_cast<long long>(ticks * 4), seconds, seconds * 1e6 / double(ticks * 4), box.lineCount(),
                kLogCapacityLines);
    std::printf("log day: resident memory +%ld KB at capacity, +%ld KB after the day\n", atCapacity - before,
                after - before);
}

}  // namespace

BENCHMARK_CAPTURE(readBack, QV430, "frmqv430", "qv430")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV440, "frmqv440", "qv440")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV420, "frmqv420", "qv420")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV410, "frmqv410", "qv410")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV450, "frmqv450", "qv450")->Unit(benchmark::kMicrosecond);
BENCHMARK(logAppend)->Arg(1)->Arg(10000)->Arg(100000)->Iterations(4000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    setenv("KX_UTILS_BACKEND", "sim", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    setMessageBoxes(&boxes);
    if (argc > 1 && std::string_view(argv[1]) == "--log-day") {
        logDay();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
