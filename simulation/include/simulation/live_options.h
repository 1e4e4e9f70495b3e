#pragma once
// The options the simulation and the painting read while they work. The main window
// supplies them; the renderer and the tests supply stand-ins. Each pass is handed them and
// asks them at the moment of use (once per tree, per fade, per paint); the model keeps no
// copy.

#include <string>

#include "simulation/defaults.h"

class LiveOptions {
public:
    virtual ~LiveOptions() = default;
    virtual bool Boundaries() const = 0;      // clamp at the grid's edge instead of wrapping
    virtual bool Circular() const = 0;        // wrap values into 0 .. 1 instead of clamping
    virtual bool White() const = 0;           // grey ramp instead of the green one
    virtual bool Wormhate() const = 0;        // worms turn away from each other
    virtual std::string FadeFactorText() const = 0;
};

// Plain values, for tools and tests.
class FixedOptions : public LiveOptions {
public:
    bool boundaries = false;
    bool circular = false;
    bool white = false;
    bool wormhate = false;
    std::string fadeFactor = kDefaults.fadeFactor;

    bool Boundaries() const override { return boundaries; }
    bool Circular() const override { return circular; }
    bool White() const override { return white; }
    bool Wormhate() const override { return wormhate; }
    std::string FadeFactorText() const override { return fadeFactor; }
};
