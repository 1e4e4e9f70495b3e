#pragma once
// wormdance-render without the process around it: reading its arguments, running a dance
// from them as the window would, and writing its pictures as PNG files.

#include <cstdint>
#include <cstdio>
#include <functional>

#include <QImage>
#include <QString>
#include <QStringList>

#include "simulation/dance_setup.h"
#include "simulation/live_options.h"

struct RenderJob {
    DanceFields fields;     // N worms, Pixel size, Length, * lastVal, as typed
    FixedOptions options;   // the check boxes and the Fade factor text
    uint64_t ticks = 0;     // timer ticks after the Lines press
    QString output;         // the last picture's PNG
    QString framesDir;      // where every painted picture goes; empty for none
};

struct ParsedArguments {
    enum class Outcome { Run, Help, Unusable };
    Outcome outcome = Outcome::Unusable;
    RenderJob job;          // for Run
    QString problem;        // for Unusable: what is wrong with the arguments
};

// `arguments` as the process got them, the program first.
ParsedArguments ParseRenderArguments(const QStringList& arguments);

// The line shown with unusable arguments.
QString RenderUsage();
// The text of --help. Needs a QCoreApplication.
QString RenderHelpText();

// Called after each tick with the ticks done so far and the ticks asked for.
using TickProgress = std::function<void(uint64_t done, uint64_t total)>;

// One Lines press with the job's fields, then its ticks, drawing from the random source
// as it stands (a fresh process starts it as the program does). Returns the last picture
// painted (553 x 553, RGB32). With a frames folder, every painted picture is written there
// as frame-00000.png, frame-00001.png, ... (the folder is made when the first is written).
// Raises AppError (or std::bad_alloc) with the message the window's error box would show
// before its full-stop rule; frames already written stay.
QImage RunRenderJob(const RenderJob& job, const TickProgress& progress = {});

// Writes `picture` as an 8-bit RGB PNG. `path` is replaced only once the whole file is
// written. Raises AppError when it cannot be.
void WritePng(const QImage& picture, const QString& path);

// The name of frame `index` in `folder`.
QString FramePath(const QString& folder, uint64_t index);

// The whole tool: parses, runs, writes OUTPUT. Help goes to `out`, messages and the
// progress bar to `err`. Returns the exit status: 0 done, 1 an error (no OUTPUT written),
// 2 unusable arguments.
int RenderToolMain(const QStringList& arguments, std::FILE* out, std::FILE* err);
