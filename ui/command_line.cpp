#include "ui/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "saver/saver_options.h"
#include "saver/saver_run.h"

namespace {

const QString kName = QStringLiteral("wormdance");

struct Parser {
    Parser()
    {
        QCoreApplication::setApplicationName(kName);
        QCoreApplication::setApplicationVersion(QStringLiteral(WORMDANCE_VERSION));
        parser.setApplicationDescription(QStringLiteral(
            "Worms that grow, branch and fade: random stroke trees drawn in a window.\n"
            "Set the fields, press Lines and watch; F11 shows the picture on the whole screen.\n"
            "Qt's own options (-platform, -display, -style ...) are taken as well.\n"
            "\n"
            "As a screensaver (--root, --window-id, or XSCREENSAVER_WINDOW set, as xscreensaver\n"
            "starts its hacks) it draws the dance alone into that X window, at its size."));
        // "-platform" is one option, not -p -l -a ...; Qt's options are all of that form.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        saver.AddTo(parser);
    }

    // Prints what the command line asks for; the exit status if it asked for anything.
    std::optional<int> Answer()
    {
        if (parser.isSet(help)) {
            // Asked before the application exists, Qt knows no program name to put in it.
            const QString text = parser.helpText().replace(QStringLiteral("<executable_name>"), kName);
            std::fputs(text.toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (parser.isSet(version)) {
            std::printf("%s %s\n", qPrintable(kName), WORMDANCE_VERSION);
            return 0;
        }
        return std::nullopt;
    }

    QCommandLineParser parser;
    const SaverOptions saver;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit.")};
};

} // namespace

std::optional<int> CommandLine::AnswerBeforeStart(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Parser parser;
    // Unknown options may be Qt's; they are judged once the application has taken its own.
    parser.parser.parse(arguments);
    return parser.Answer();
}

std::optional<int> CommandLine::RefuseTheRest(const QCoreApplication& application)
{
    Parser parser;
    QString problem;
    if (!parser.parser.parse(application.arguments()))
        problem = parser.parser.errorText();
    else if (const QString given = parser.saver.DanceOptionGiven(parser.parser); !given.isEmpty())
        problem = QStringLiteral("--%1 is an option of the screensaver (--root, --window-id).").arg(given);
    else if (const QStringList rest = parser.parser.positionalArguments(); !rest.isEmpty())
        problem = QStringLiteral("Unexpected argument '%1'.").arg(rest.first());
    if (problem.isEmpty())
        return parser.Answer();
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(kName), qPrintable(problem),
                 qPrintable(kName));
    return 1;
}

std::optional<int> CommandLine::RunSaverIfAsked(int argc, char** argv, const char* saverWindow)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Parser parser;
    // Unknown options may be Qt's, for the window; the screensaver takes none of them.
    const bool parsed = parser.parser.parse(arguments);
    if (!parser.saver.Wanted(parser.parser, saverWindow))
        return std::nullopt;
    QString problem;
    std::optional<SaverSettings> settings;
    if (!parsed)
        problem = parser.parser.errorText();
    else if (const QStringList rest = parser.parser.positionalArguments(); !rest.isEmpty())
        problem = QStringLiteral("Unexpected argument '%1'.").arg(rest.first());
    else
        settings = parser.saver.Read(parser.parser, saverWindow, problem);
    if (!settings) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(kName), qPrintable(problem),
                     qPrintable(kName));
        return 2;
    }
    return RunSaver(*settings, stderr);
}
