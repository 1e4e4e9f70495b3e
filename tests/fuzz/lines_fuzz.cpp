// A whole Lines press and a few ticks with arbitrary field texts and check boxes: no crash,
// no hang, no undefined behaviour, and every refusal is one of the program's messages.
//
// Input: one byte of check boxes (White, Boundaries, Circular, Wormhate), one byte of
// ticks, then the texts of N worms, Pixel size, Length, * lastVal and Fade factor
// separated by newlines.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "picture/dance_session.h"
#include "picture/pixel_surface.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/random_source.h"

namespace {

bool KnownMessage(const std::string& m)
{
    static const std::regex known(
        "'[\\s\\S]*' is not a valid (integer|floating point) value|Division by zero|Floating point overflow"
        "|Invalid floating point operation|N worms must be 0 or more, not -[0-9]+"
        "|Pixel size must be from 1 to 553, not -?[0-9]+"
        "|Not enough memory for [0-9]+ worms? of [0-9]+ \u00d7 [0-9]+ cells");
    return std::regex_match(m, known);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    DanceOptions options;
    options.white = data[0] & 1;
    options.boundaries = data[0] & 2;
    options.circular = data[0] & 4;
    options.wormhate = data[0] & 8;
    const int ticks = data[1] % 8;
    std::vector<std::string> texts(5);
    std::size_t field = 0;
    for (std::size_t i = 2; i < size && field < texts.size(); ++i) {
        if (data[i] == '\n')
            ++field;
        else
            texts[field] += static_cast<char>(data[i]);
    }
    options.fadeFactor = texts[4];
    DanceFields fields{texts[0], texts[1], texts[2], texts[3]};

    // Keep each input to milliseconds: small dances only (the refusals of larger ones are
    // exercised all the same, since they come before anything is built).
    const auto worms = TryStrToInt(fields.nWorms);
    const auto side = TryStrToInt(fields.side);
    // A Pixel size of 0 divides by zero only once the worms' array is made, so it counts
    // as a dance of no cells.
    if (worms && side && *worms > 0 && *side >= 0) {
        const int64_t cells = *side > 0 ? int64_t{553 / *side} * (553 / *side) : 0;
        if (*worms > 8 || int64_t{*worms} * cells > 200000)
            return 0;
    }
    // Trees that need not die out run to the growth bound (a million values each); one
    // worm and a tick or two of them still reach it.
    const auto rcRange = TryStrToFloat(fields.rcRange);
    const auto rcSingle = rcRange ? RoundToSingle(*rcRange) : std::nullopt;
    if (rcSingle && (*rcSingle >= 0.95f || *rcSingle <= -0.95f) && ((worms && *worms > 1) || ticks > 1))
        return 0;

    RandomSource random;
    PixelSurface surface;
    DanceSession session(random, surface);
    try {
        session.Lines({fields}, options);
        for (int t = 0; t < ticks; ++t) {
            try {
                session.Tick(options);
            } catch (const AppError& e) {
                if (!KnownMessage(e.Message())) {
                    __builtin_printf("unknown message at a tick: %s\n", e.Message().c_str());
                    std::abort();
                }
            }
        }
    } catch (const AppError& e) {
        if (!KnownMessage(e.Message())) {
            __builtin_printf("unknown message: %s\n", e.Message().c_str());
            std::abort();
        }
    }
    return 0;
}
