// Showing an error when memory is exhausted: the box cannot be made, so the message goes
// to standard error instead, and nothing escapes into Qt's event loop. This program
// replaces the global operator new so that, while `gRefuse` is set, every allocation
// fails as it would with memory exhausted.

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include <unistd.h>

#include "simulation/random_source.h"
#include "ui/Unit1.h"
#include "ui/error_display.h"
#include "ui/ttimer.h"
#include "ui_support.h"

namespace {
std::atomic<bool> gRefuse{false};
} // namespace

void* operator new(std::size_t size)
{
    if (!gRefuse.load(std::memory_order_relaxed)) {
        if (void* memory = std::malloc(size ? size : 1))
            return memory;
    }
    throw std::bad_alloc();
}
// The nothrow form too (Qt's JSON reader takes it), so that every delete meets its own new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return gRefuse.load(std::memory_order_relaxed) ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// What `act` writes to standard error while every allocation fails.
QByteArray StandardErrorWithoutMemory(const std::function<void()>& act)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* capture = std::tmpfile();
    if (saved < 0 || !capture)
        return "(standard error not captured)";
    dup2(fileno(capture), STDERR_FILENO);
    gRefuse = true;
    act();
    gRefuse = false;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(capture);
    QByteArray written;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        written.append(buffer, static_cast<qsizetype>(n));
    std::fclose(capture);
    return written;
}

} // namespace

class ErrorFallbackTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(CloseBoxes()); }
    void messageGoesToStandardError();
    void failingTickGoesToStandardErrorOnce();
};

void ErrorFallbackTest::messageGoesToStandardError()
{
    bool told = false;
    const std::string message = "Division by zero";   // made while memory is there
    const QByteArray written = StandardErrorWithoutMemory([&] { told = ErrorDisplay::Show(message); });
    QVERIFY(told);
    QCOMPARE(ErrorDisplay::OpenBox(), nullptr);
    QCOMPARE(written, QByteArray("Division by zero.\n"));
}

// The window's own guarded tick, run while memory is exhausted: the error for the Fade
// factor cannot be made, nor can the box; the message is written once, and the next tick
// failing alike stays silent, as it would after its box was closed.
void ErrorFallbackTest::failingTickGoesToStandardErrorOnce()
{
    TForm1 form;
    form.eInterval->setText(QStringLiteral("0"));
    form.Button1->click();
    form.Settle();
    QVERIFY(form.wormDance());
    form.eFadeFactor->setText(QStringLiteral("x"));
    const std::function<void()> timerTick = form.chaosTimer->OnTimer();
    const std::function<void()> tick = [&] {
        timerTick();
        form.Settle();
    };
    QCOMPARE(StandardErrorWithoutMemory(tick), QByteArray("Out of memory.\n"));
    QCOMPARE(StandardErrorWithoutMemory(tick), QByteArray());
    QCOMPARE(ErrorDisplay::OpenBox(), nullptr);
    // With memory back and the field mended, the dance goes on.
    form.eFadeFactor->setText(QStringLiteral("1.5"));
    const uint32_t before = form.random.State();
    tick();
    QVERIFY(form.random.State() != before);
    QCOMPARE(ErrorDisplay::OpenBox(), nullptr);
}

QTEST_MAIN(ErrorFallbackTest)
#include "ui_error_fallback_test.moc"
