#include "ui/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/about_texts.h"
#include "platform/version.h"
#include "saver/saver_options.h"
#include "saver/saver_run.h"
#include "ui/display_probe.h"

namespace {

const QString kName = QStringLiteral("wormdance");

// The options Qt's application objects and their X platform take out of the command line
// (as their documentation lists them), known here so that the command line can be judged
// before the application, and with it the display, is opened.
const char* const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name", "visual",
    "style", "stylesheet", "qmljsdebugger"};
const char* const kQtFlags[] = {"reverse", "testability", "widgetcount", "nograb", "dograb"};

struct Parser {
    Parser()
    {
        QCoreApplication::setApplicationName(kName);
        QCoreApplication::setApplicationVersion(QStringLiteral(WORMDANCE_VERSION));
        parser.setApplicationDescription(QStringLiteral(
            "Worms that grow, branch and fade: random stroke trees drawn in a window.\n"
            "Set the fields, press Lines and watch; F11 shows the picture on the whole\n"
            "screen. --full-screen opens straight into it, the dance begun with the fields'\n"
            "defaults, and Escape leaves it for the window: a screensaver for a keyboard\n"
            "shortcut or an idle daemon where xscreensaver cannot run (under Wayland).\n"
            "Qt's own options (-platform, -display, -style ...) are taken as well.\n"
            "\n"
            "As a screensaver (--root, --window-id, or XSCREENSAVER_WINDOW set, as\n"
            "xscreensaver starts its hacks) it draws the dance alone into that X window, at\n"
            "its size."));
        // "-platform" is one option, not -p -l -a ...; Qt's options are all of that form.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(fullScreen);
        saver.AddTo(parser);
    }

    // Qt's own options as well, kept out of the usage.
    void TakeQtOptions()
    {
        for (const char* name : kQtOptionsWithValue) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : kQtFlags) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }

    // The problem with the command line, or an empty text.
    QString Problem(const QStringList& arguments)
    {
        if (!parser.parse(arguments))
            return parser.errorText();
        if (const QStringList rest = parser.positionalArguments(); !rest.isEmpty())
            return QStringLiteral("Unexpected argument '%1'.").arg(rest.first());
        return {};
    }

    // Prints what the command line asks for; the exit status if it asked for anything.
    std::optional<int> Answer()
    {
        if (parser.isSet(help)) {
            // Asked before the application exists, Qt knows no program name to put in it.
            const QString text = parser.helpText().replace(QStringLiteral("<executable_name>"), kName);
            std::fputs(text.toLocal8Bit().constData(), stdout);
            std::fputs("\n", stdout);
            std::fputs(BugReportText().c_str(), stdout);
            return AnswerWritten(kName.toStdString(), stdout, stderr);
        }
        if (parser.isSet(version)) {
            std::fputs(VersionText(kName.toStdString()).c_str(), stdout);
            return AnswerWritten(kName.toStdString(), stdout, stderr);
        }
        return std::nullopt;
    }

    // The value of the last of Qt's options of this name, or an empty text.
    std::string QtValue(const char* name) const
    {
        const QStringList values = parser.values(QString::fromLatin1(name));
        return values.isEmpty() ? std::string() : values.last().toLocal8Bit().toStdString();
    }

    QCommandLineParser parser;
    const SaverOptions saver;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit.")};
    const QCommandLineOption fullScreen{QStringLiteral("full-screen"),
                                        QStringLiteral("Open on the whole screen, the default dance begun.")};
};

int UsageError(const QString& problem)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(kName), qPrintable(problem),
                 qPrintable(kName));
    return CommandLine::kUsageError;
}

} // namespace

std::optional<int> CommandLine::AnswerBeforeStart(int argc, char** argv, const char* saverWindow)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Parser parser;
    parser.TakeQtOptions();
    const QString wrong = parser.Problem(arguments);
    // Asked for help, the program gives it whatever else the command line holds, as the
    // usual programs do.
    if (!wrong.isEmpty() && !parser.parser.isSet(parser.help))
        return UsageError(wrong);
    if (const std::optional<int> status = parser.Answer())
        return status;
    // Asking for the window's full screen, the program is not the hack that
    // XSCREENSAVER_WINDOW (set in the session of whoever started it) would make it.
    const bool fullScreen = parser.parser.isSet(parser.fullScreen);
    if (parser.saver.Wanted(parser.parser, fullScreen ? nullptr : saverWindow)) {
        if (fullScreen)
            return UsageError(QStringLiteral("--full-screen is an option of the window, not of the screensaver (--root, "
                                             "--window-id)."));
        QString problem;
        std::optional<SaverSettings> settings = parser.saver.Read(parser.parser, saverWindow, problem);
        if (!settings)
            return UsageError(problem);
        settings->display = parser.QtValue("display");
        return RunSaver(*settings, stderr);
    }
    if (const QString given = parser.saver.DanceOptionGiven(parser.parser); !given.isEmpty())
        return UsageError(QStringLiteral("--%1 is an option of the screensaver (--root, --window-id).").arg(given));
    if (const std::optional<std::string> why = DisplayProbe::WhyNoWindow(parser.QtValue("platform"),
                                                                          parser.QtValue("display"))) {
        std::fprintf(stderr, "%s: cannot open the window: %s.\n", qPrintable(kName), why->c_str());
        return kNoWindow;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::RefuseTheRest(const QCoreApplication& application)
{
    Parser parser;
    if (const QString problem = parser.Problem(application.arguments()); !problem.isEmpty())
        return UsageError(problem);
    return std::nullopt;
}

bool CommandLine::OpensFullScreen(const QCoreApplication& application)
{
    Parser parser;
    return parser.Problem(application.arguments()).isEmpty() && parser.parser.isSet(parser.fullScreen);
}
