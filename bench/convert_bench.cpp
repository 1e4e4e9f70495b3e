// The field conversions: the live Fade factor is read and rounded to single at every
// tick, so its text's conversion is part of a tick's cost. The long texts show the cost of
// the exact reading where many digits or a far exponent make it work hardest.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/arith.h"
#include "platform/convert.h"

namespace {

// StoreSingle(StrToFloat(text)), as a tick reads the Fade factor.
void BM_FadeFactor(benchmark::State& state, std::string text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StoreSingle(StrToFloat(text)));
}
BENCHMARK_CAPTURE(BM_FadeFactor, 1.5, std::string("1.5"));
BENCHMARK_CAPTURE(BM_FadeFactor, -0.99999, std::string("-0.99999"));
BENCHMARK_CAPTURE(BM_FadeFactor, 1.0000001, std::string("1.0000001"));
BENCHMARK_CAPTURE(BM_FadeFactor, 20 digits, std::string("1.2345678901234567891"));
BENCHMARK_CAPTURE(BM_FadeFactor, 1e-40, std::string("1e-40"));
BENCHMARK_CAPTURE(BM_FadeFactor, 1e38, std::string("1e38"));

// Texts at the edges: far exponents and long digit strings.
void BM_StrToFloat(benchmark::State& state, std::string text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TryStrToFloat(text));
}
BENCHMARK_CAPTURE(BM_StrToFloat, 1e4900, std::string("1e4900"));
BENCHMARK_CAPTURE(BM_StrToFloat, 1e-4940, std::string("1e-4940"));
BENCHMARK_CAPTURE(BM_StrToFloat, 1000 digits, "0." + std::string(999, '3') + "1");
BENCHMARK_CAPTURE(BM_StrToFloat, 20000 digits e-4900, "1." + std::string(19999, '7') + "e-4900");

// StrToInt, for comparison: a whole-number field's reading.
void BM_StrToInt(benchmark::State& state)
{
    const std::string text = "553";
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToInt(text));
}
BENCHMARK(BM_StrToInt);

} // namespace
