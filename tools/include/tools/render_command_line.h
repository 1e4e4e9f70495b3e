#pragma once
// wormdance-render's command line: its options (the window's fields and check boxes, the
// ticks and the outputs), the job they make, and the texts of --help, --version and the
// usage line.

#include <QString>
#include <QStringList>

#include "tools/render_job.h"

struct ParsedArguments {
    enum class Outcome { Run, Help, Version, Unusable };
    Outcome outcome = Outcome::Unusable;
    RenderJob job;          // for Run
    QString problem;        // for Unusable: what is wrong with the arguments
};

// `arguments` as the process got them, the program first. An Interval that converts but
// no animation can show is unusable here; one that does not convert is left to the run,
// which reads it as the window does, after the first picture.
ParsedArguments ParseRenderArguments(const QStringList& arguments);

// The program's name, which starts every message it prints.
QString RenderProgram();
// The line shown with unusable arguments.
QString RenderUsage();
// The text of --help. Needs a QCoreApplication.
QString RenderHelpText();
// The line of --version.
QString RenderVersion();
