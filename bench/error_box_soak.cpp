// The real timer's tick failing every millisecond: for the first half of the run with the
// error box left open, then with the box closed. The window must keep at most one box
// (none again once it is closed, as the failure is the same) and flat memory however long
// that goes on. It prints figures; it asserts nothing. Runs on the offscreen platform
// unless another is chosen.
//   wd_error_box_soak [seconds]   (default 60)

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "resident.h"

#include "ui/Unit1.h"
#include "ui/error_box.h"
#include "ui/error_display.h"
#include "ui/ttimer.h"

namespace {

int OpenBoxes()
{
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ErrorBox*>(w) && w->isVisible())
            ++open;
    return open;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long seconds = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 60;

    TForm1 form;
    form.show();
    form.eInterval->setText(QStringLiteral("1"));
    form.CBSingle->setChecked(false);
    form.Button1->click();
    form.Settle();
    if (OpenBoxes() != 0 || !form.wormDance() || !form.chaosTimer->Enabled()) {
        std::printf("Lines with the default fields and Interval 1 did not start the timer\n");
        return 1;
    }
    // From the next tick on, Fade cannot read its factor and every tick raises.
    form.eFadeFactor->setText(QStringLiteral("x"));

    // Ticks are counted at the timer itself: a second connection to the timeout of the
    // QTimer inside the window's TTimer, which for a period of one wait is one timeout per
    // call of the window's handler. The window's sources stay as they are.
    long ticks = 0;
    auto* inner = form.chaosTimer->findChild<QTimer*>();
    if (!inner) {
        std::printf("the window's timer has no QTimer to count\n");
        return 1;
    }
    QObject::connect(inner, &QTimer::timeout, [&ticks] { ++ticks; });

    const long startRss = ResidentKiB();
    long maxRss = startRss;
    long firstSecondRss = -1;   // the box is open by then; growth after it is the leak
    int maxBoxes = 0;
    int maxBoxesAfterClosing = 0;
    QString shownText;
    long elapsed = 0;
    long ticksAtLastSample = 0;
    std::printf("%-4s %10s %8s %6s %10s\n", "s", "ticks", "ticks/s", "boxes", "RSS KiB");
    std::printf("%-4d %10ld %8s %6d %10ld\n", 0, 0L, "-", OpenBoxes(), startRss);

    const auto started = std::chrono::steady_clock::now();
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        ++elapsed;
        const long rss = ResidentKiB();
        const int boxes = OpenBoxes();
        maxRss = std::max(maxRss, rss);
        if (elapsed == 1)
            firstSecondRss = rss;
        maxBoxes = std::max(maxBoxes, boxes);
        if (elapsed > seconds / 2)
            maxBoxesAfterClosing = std::max(maxBoxesAfterClosing, boxes);
        if (elapsed == seconds / 2) {
            if (ErrorBox* open = ErrorDisplay::OpenBox()) {
                shownText = open->Text();
                open->OkButton()->click();
            }
        }
        // Every tenth second, and the first few where any start-up growth would show.
        if (elapsed <= 3 || elapsed % 10 == 0)
            std::printf("%-4ld %10ld %8ld %6d %10ld\n", elapsed, ticks, ticks - ticksAtLastSample, boxes, rss);
        ticksAtLastSample = ticks;
        if (elapsed >= seconds)
            QCoreApplication::exit(0);   // not quit(): that closes the windows, the box too
    });
    sampler.start(1000);
    app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const long endRss = ResidentKiB();
    maxRss = std::max(maxRss, endRss);
    std::printf("\n%.1f s of failing ticks, Interval 1; the box closed after %ld s\n", wall, seconds / 2);
    std::printf("ticks handled:   %ld (%.0f per second)\n", ticks, ticks / wall);
    std::printf("boxes open:      max %d, after closing max %d, at the end %d\n", maxBoxes,
                maxBoxesAfterClosing, OpenBoxes());
    std::printf("box said:        %s\n", shownText.isEmpty() ? "(no box)" : qPrintable(shownText));
    std::printf("RSS KiB:         start %ld, after 1 s %ld, max %ld, end %ld\n", startRss, firstSecondRss,
                maxRss, endRss);
    std::printf("timer still on:  %s\n", form.chaosTimer->Enabled() ? "yes" : "no");
    return 0;
}
