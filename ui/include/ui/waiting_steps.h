#pragma once
// What waits while the window's step thread is busy: at most one Lines press and at most
// one tick, each handled once the running step has ended, in the order they came. A
// further press replaces the waiting one's fields and options (the latest press is what
// the user asked for) and keeps its place; further ticks add nothing, so ticks never pile
// up behind a slow step, as they never queue behind a slow handler.

#include <optional>
#include <variant>

#include "picture/dance_session.h"
#include "simulation/dance_options.h"

// A press of Lines: the fields and the options as they were when it was pressed.
struct LinesPress {
    LinesFields fields;
    DanceOptions options;
};

struct TickDue {};

using WaitingStep = std::variant<LinesPress, TickDue>;

class WaitingSteps {
public:
    void Press(LinesPress press);
    void Tick();
    // A waiting tick of a timer that has since been stopped or restarted is gone with it.
    void DropTick() { tick_ = false; }

    // The next step to handle, taken out of the queue.
    std::optional<WaitingStep> Take();

private:
    std::optional<LinesPress> lines_;
    bool tick_ = false;
    bool tickFirst_ = false;   // the waiting tick came before the waiting press
};
