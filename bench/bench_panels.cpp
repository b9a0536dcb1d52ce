// Benchmarks of the panels' hot paths, on the simulated bridge board:
//   one complete read-back exchange per panel (request, reply, test, decode
//   into every box) with the window loaded but hidden, so nothing paints;
//   the same on a shown QV430 panel, painting as on a user's screen, with an
//   empty log and with a million lines in it; the log append at 10, a
//   million and ten million lines already in the box; and one listening
//   tick's four lines appended to a shown box, laid out and painted by the
//   box's frame as listening runs it.
// With --log-day: a simulated day of listening (864 000 ticks of four lines)
// into one shown log box, for time and memory, then a million lines that all
// differ, for the memory of a line whose text is new.
// With --listen [seconds]: a shown QV450 panel listening on the simulated
// board in real time (60 s unless told), for the process's share of a core
// and the paints a tick causes. Run through scripts/bench.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>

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

const QString kCrLfText = QStringLiteral("\r\n");

// The four lines of one listening read-back, as the link writes them.
void logReadBackLines(LogBox& box)
{
    AppendText(&box, QStringLiteral("Writing to pipe &H2 ..."), kCrLfText, false);
    AppendText(&box, QStringLiteral("Transferred 3 bytes."), kCrLfText, false);
    AppendText(&box, QStringLiteral("Reading from pipe &H82 ..."), kCrLfText, false);
    AppendText(&box, QStringLiteral("Transferred 9 bytes."), kCrLfText, false);
}

// One complete "Read I2C" per iteration, with the panel's log already
// holding state.range(0) lines. Shown, the window paints at the exchange's
// yields as on a user's screen; hidden, nothing paints.
void exchange(benchmark::State& state, const char* formName, const char* chip, bool shown)
{
    KXSIM_Plug(chip);
    PanelForm& panel = *panelForm(QLatin1String(formName));
    panel.Show();
    if (!shown)
        panel.window()->hide();
    LogBox& log = *panel.window()->findChild<LogBox*>(QStringLiteral("txtLog"));
    for (std::int64_t i = 0; i < state.range(0) / 4; ++i)
        logReadBackLines(log);
    panel.cmdOpen_Click();
    QCoreApplication::processEvents();
    const int before = boxes.count;
    for (auto _ : state)
        panel.cmdReadI2c_Click();
    state.counters["boxes"] = boxes.count - before;
    state.counters["lines"] = static_cast<double>(log.lineCount());
    panel.cmdClose_Click();
    panel.Unload();
}

void readBack(benchmark::State& state, const char* formName, const char* chip)
{
    exchange(state, formName, chip, false);
}

void readBackShown(benchmark::State& state, const char* formName, const char* chip)
{
    exchange(state, formName, chip, true);
}

// Appends at a box that already holds about state.range(0) lines of
// listening; nothing paints, this is the append alone.
void logAppend(benchmark::State& state)
{
    LogBox box;
    box.resize(420, 110);
    for (std::int64_t i = 0; i < state.range(0) / 4; ++i)
        logReadBackLines(box);
    const QString line = QStringLiteral("Reading from pipe &H82 ...");
    for (auto _ : state)
        AppendText(&box, line, kCrLfText, false);
    state.counters["lines"] = static_cast<double>(box.lineCount());
}

// Counts the paint events of one widget.
class Paints final : public QObject {
public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    long count = 0;
};

// One listening tick at the display, as listening runs it: its four lines
// appended to a shown box that already holds about state.range(0) lines,
// then the event loop left to itself until the box's frame has laid them
// out and painted what changed. The frame comes a display frame after the
// first line, so the wall time is mostly that wait, spent asleep; the CPU
// time is what the tick costs.
void logTickPainted(benchmark::State& state)
{
    LogBox box;
    box.resize(420, 110);
    box.show();
    Paints paints(box.viewport());
    const auto untilPainted = [&paints] {
        for (const long before = paints.count; paints.count == before;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    for (std::int64_t i = 0; i < state.range(0) / 4; ++i)
        logReadBackLines(box);
    untilPainted();
    for (auto _ : state) {
        logReadBackLines(box);
        untilPainted();
    }
    state.counters["lines"] = static_cast<double>(box.lineCount());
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

// A day of listening: 864 000 ticks of four lines into a shown log box, the
// event loop running once a tick as it does between the ticks of the timer.
void logDay()
{
    const std::int64_t ticks = 864000;
    const std::int64_t ticksToAMillionLines = 250000;
    LogBox box;
    box.resize(420, 110);
    box.show();
    QCoreApplication::processEvents();
    const long before = residentKb();
    long atAMillion = -1;
    QElapsedTimer clock;
    clock.start();
    for (std::int64_t tick = 1; tick <= ticks; ++tick) {
        logReadBackLines(box);
        QCoreApplication::processEvents();
        if (tick == ticksToAMillionLines)
            atAMillion = residentKb();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const long after = residentKb();
    const qsizetype lines = box.lineCount() - 1;
    box.clear();
    QCoreApplication::processEvents();
    const long cleared = residentKb();
    std::printf("log day: %lld ticks of four lines in %.1f s (%.2f us a tick); %lld lines kept\n",
                static_cast<long long>(ticks), seconds, seconds * 1e6 / double(ticks),
                static_cast<long long>(lines));
    std::printf("log day: resident memory +%ld KB at 1000000 lines (%.1f bytes a line), +%ld KB after the day, "
                "+%ld KB after Clear\n",
                atAMillion - before, double(atAMillion - before) * 1024.0 / double(ticksToAMillionLines * 4),
                after - before, cleared - before);

    // Then lines that all differ: each text is new to the box.
    const int distinct = 1000000;
    for (int i = 0; i < distinct; ++i)
        AppendText(&box, QStringLiteral("Reading from pipe &H82 ... byte %1").arg(i, 11, 10, QLatin1Char('0')),
                   kCrLfText, false);
    QCoreApplication::processEvents();
    const long distinctKb = residentKb() - cleared;
    const qsizetype characters = box.lineText(0).size();
    const double perLine = double(distinctKb) * 1024.0 / distinct;
    std::printf("log day: %d distinct lines of %lld characters: +%ld KB (%.0f bytes a line, %.0f of them beyond its "
                "text)\n",
                distinct, static_cast<long long>(characters), distinctKb, perLine,
                perLine - double(characters) * sizeof(QChar));
}

// Counts the paint events of every widget, the log box's viewport apart
// with the area they cover.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(const QWidget* log) : log_(log) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == log_) {
                ++log;
                for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                    logArea += double(rect.width()) * rect.height();
            } else
                ++others[watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                         : watched->objectName()];
        }
        return false;
    }

    const QWidget* log_;
    long log = 0;
    double logArea = 0;
    std::map<QString, long> others;
};

// The process's time on a core so far: in its own code, and in the system's for it.
std::pair<double, double> cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A user's listening session: the QV450 panel shown, opened, "Listen I2C"
// clicked, then left alone. Counts from two seconds in, once it has settled.
int listen(double seconds)
{
    KXSIM_Plug("qv450");
    PanelForm& panel = *panelForm(QStringLiteral("frmqv450"));
    panel.Show();
    QWidget* window = panel.window();
    const auto button = [window](const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); };
    button("cmdOpen")->click();
    if (!DeviceAttached) {
        std::fprintf(stderr, "listen: the simulated board did not attach\n");
        return 1;
    }
    button("cmdListen")->click();
    long ticks = 0;
    QObject::connect(window->findChild<QTimer*>(QStringLiteral("tmrDetect")), &QTimer::timeout, [&ticks] { ++ticks; });
    PaintCounter paints(window->findChild<LogBox*>(QStringLiteral("txtLog"))->viewport());
    qApp->installEventFilter(&paints);
    runLoopFor(2000);

    paints.log = 0;
    paints.logArea = 0;
    paints.others.clear();
    ticks = 0;
    const int boxesBefore = boxes.count;
    const auto [userBefore, systemBefore] = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runLoopFor(static_cast<int>(seconds * 1000));
    const double wall = clock.nsecsElapsed() / 1e9;
    const auto [userAfter, systemAfter] = cpuSeconds();
    const double user = userAfter - userBefore;
    const double system = systemAfter - systemBefore;
    qApp->removeEventFilter(&paints);

    long others = 0;
    std::vector<std::pair<long, QString>> painted;
    for (const auto& [name, count] : paints.others) {
        others += count;
        painted.emplace_back(count, name);
    }
    std::sort(painted.rbegin(), painted.rend());
    const double perTick = ticks > 0 ? 1.0 / double(ticks) : 0.0;
    std::printf("listen: %.1f s on a shown QV450 panel (%s), %ld ticks: %.2f %% of a core (user %.2f %%, system "
                "%.2f %%)\n",
                wall, qPrintable(QGuiApplication::platformName()), ticks, 100.0 * (user + system) / wall,
                100.0 * user / wall, 100.0 * system / wall);
    const QSize logSize = paints.log_->size();
    std::printf("listen: paints a tick: %.2f of the log box (%.0f %% of its area), %.2f of the rest of the window",
                double(paints.log) * perTick, 100.0 * paints.logArea * perTick / (logSize.width() * logSize.height()),
                double(others) * perTick);
    for (std::size_t i = 0; i < std::min<std::size_t>(painted.size(), 4); ++i)
        std::printf("%s %s %.2f", i ? "," : " (", qPrintable(painted[i].second), double(painted[i].first) * perTick);
    std::printf("%s\n", painted.empty() ? "" : ")");
    if (boxes.count != boxesBefore)
        std::printf("listen: %d message boxes\n", boxes.count - boxesBefore);
    button("cmdStopListen")->click();
    button("cmdClose")->click();
    panel.Unload();
    return 0;
}

}  // namespace

BENCHMARK_CAPTURE(readBack, QV430, "frmqv430", "qv430")->ArgName("lines")->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV440, "frmqv440", "qv440")->ArgName("lines")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV420, "frmqv420", "qv420")->ArgName("lines")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV410, "frmqv410", "qv410")->ArgName("lines")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBack, QV450, "frmqv450", "qv450")->ArgName("lines")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readBackShown, QV430, "frmqv430", "qv430")
    ->ArgName("lines")
    ->Arg(0)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(logAppend)->Arg(10)->Arg(1000000)->Arg(10000000)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(logTickPainted)->Arg(1000000)->Iterations(300)->Unit(benchmark::kMicrosecond);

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
    if (argc > 1 && std::string_view(argv[1]) == "--listen")
        return listen(argc > 2 ? std::atof(argv[2]) : 60.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
