// A tick through the real window on the offscreen platform, beside the same tick with
// nothing put on the screen, so the cost of the repaint shows as their difference.
// Pixel size 1 (553 x 553 cells), Length 5, "* lastVal" 0.75, Fade factor 1.5, "1 run"
// checked so the timer never fires on its own and every tick is the benchmark's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "pass_inputs.h"
#include "platform/error_message.h"
#include "simulation/random_source.h"
#include "ui/Unit1.h"
#include "ui/picture_recorder.h"
#include "ui/error_box.h"
#include "ui/error_display.h"
#include "ui/timage.h"

namespace {

// A window with a dance of `worms` worms laid, or nullptr with the benchmark skipped.
std::unique_ptr<TForm1> LaidWindow(benchmark::State& state, int worms)
{
    auto form = std::make_unique<TForm1>();
    form->eSide->setText(QStringLiteral("1"));
    form->eNWorms->setText(QString::number(worms));
    form->eMaxLength->setText(QStringLiteral("5"));
    form->eRcRange->setText(QStringLiteral("0.75"));
    form->eFadeFactor->setText(QStringLiteral("1.5"));
    form->CBSingle->setChecked(true);
    form->Button1Click();
    form->Settle();
    if (ErrorBox* box = ErrorDisplay::OpenBox()) {
        state.SkipWithError(box->Text().toStdString().c_str());
        return nullptr;
    }
    return form;
}

// Counts the paint events a widget receives, so the figures show that each tick put its
// picture on the screen once, neither skipped nor doubled.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Shows the window and waits until the platform has exposed it: before that, repaint()
// paints nothing.
bool ShowExposed(TForm1& form)
{
    form.show();
    // A real X server exposes the window a while after it is mapped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return form.windowHandle() && form.windowHandle()->isExposed();
}

// LaidWindow, shown and exposed; or nullptr with the benchmark skipped.
std::unique_ptr<TForm1> ShownWindow(benchmark::State& state, int worms)
{
    auto form = LaidWindow(state, worms);
    if (form && !ShowExposed(*form)) {
        state.SkipWithError("the window was never exposed");
        return nullptr;
    }
    return form;
}

// A tick as the event loop runs it: the timer's handler, its step waited for, and the
// events it leaves queued.
void WindowTick(TForm1& form)
{
    form.chaosTimerTimer();
    form.Settle();
    QCoreApplication::processEvents();
}

void Label(benchmark::State& state)
{
    state.SetLabel(std::to_string(state.range(0)) + " worms, Pixel size 1");
}

// The library's tick on the window's own picture and options, with the window never
// shown: the picture widget's repaint() returns at once on a hidden widget, so this is
// Fade + NextGeneration + Render and nothing of the screen.
void BM_Tick(benchmark::State& state)
{
    auto form = LaidWindow(state, static_cast<int>(state.range(0)));
    if (!form)
        return;
    for (int i = 0; i < 20; ++i)
        form->session->Tick(form->OptionsNow());
    PaintCounter counter(form->Image1);
    for (auto _ : state)
        form->session->Tick(form->OptionsNow());
    state.counters["paints/tick"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
    Label(state);
}
BENCHMARK(BM_Tick)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The window's tick handler with the window on the screen, the tick's step waited for.
// The picture widget repaints synchronously when the step's end is handled (Settle), so
// the painting of the bitmap into the backing store and its flush happen there. An extra
// repaint() would paint twice; instead the pending events are processed after it, as the
// event loop does between two ticks, so whatever the paint leaves queued is paid here too.
void BM_WindowTick(benchmark::State& state)
{
    auto form = ShownWindow(state, static_cast<int>(state.range(0)));
    if (!form)
        return;
    for (int i = 0; i < 20; ++i)
        WindowTick(*form);
    PaintCounter counter(form->Image1);
    for (auto _ : state)
        WindowTick(*form);
    state.counters["paints/tick"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
    Label(state);
}
BENCHMARK(BM_WindowTick)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The same tick while the window records (ui/picture_recorder.h): what recording costs
// the window is the difference to BM_WindowTick, the picture's copy handed to the recorder
// thread; the encoding runs beside it on that thread. "left out/tick" counts the pictures
// the encoder was too far behind to take.
void BM_WindowTickRecording(benchmark::State& state)
{
    auto form = ShownWindow(state, static_cast<int>(state.range(0)));
    if (!form)
        return;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.webp"));
    form->recorder->chooseFile = [path](QWidget*, const QString&) { return path; };
    form->recorder->Toggle();
    if (!form->recorder->Recording()) {
        state.SkipWithError("recording did not start");
        return;
    }
    for (int i = 0; i < 20; ++i)
        WindowTick(*form);
    const int leftOutBefore = form->recorder->LeftOut();
    for (auto _ : state)
        WindowTick(*form);
    state.counters["left out/tick"] = static_cast<double>(form->recorder->LeftOut() - leftOutBefore) /
                                      static_cast<double>(state.iterations());
    form->recorder->Toggle();
    Label(state);
}
BENCHMARK(BM_WindowTickRecording)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The repaint alone, the picture unchanged: what the window adds to a tick, measured
// directly rather than as a difference.
void BM_WindowRepaint(benchmark::State& state)
{
    auto form = ShownWindow(state, 16);
    if (!form)
        return;
    PaintCounter counter(form->Image1);
    for (auto _ : state) {
        form->Image1->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["paints/iter"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
    state.SetLabel("553 x 553 picture");
}
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMillisecond);

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window left to its own timer for 5 s, as a user watches it: Interval 50 asks for 20
// ticks a second. The figures are the ticks that ran and the share of a core the process
// took. The dance is the heavy one of big trees that die out: 16 worms, Pixel size 5,
// Length 5, "* lastVal" 0.92.
void BM_TimerRun(benchmark::State& state)
{
    auto form = std::make_unique<TForm1>();
    form->eNWorms->setText(QStringLiteral("16"));
    form->eRcRange->setText(QStringLiteral("0.92"));
    std::atomic<long> steps{0};
    form->beforeEachStep = [&steps] { steps.fetch_add(1, std::memory_order_relaxed); };
    if (!ShowExposed(*form)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    constexpr int kMilliseconds = 5000;
    double ticksPerSecond = 0;
    double coreShare = 0;
    for (auto _ : state) {
        form->Button1Click();
        form->Settle();
        steps.store(0);
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(kMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ticksPerSecond = static_cast<double>(steps.load()) / wall;
        coreShare = (CpuSeconds() - cpuBefore) / wall;
    }
    state.counters["ticks/s"] = ticksPerSecond;
    state.counters["cores busy"] = coreShare;
    state.SetLabel("16 worms, Pixel size 5, Length 5, * lastVal 0.92, Interval 50");
}
BENCHMARK(BM_TimerRun)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No display needed; a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
