// The program's command line, run as a terminal runs it with no display: usage and version
// (in the GNU form) without opening a window, the usage whatever else is given; Qt's own
// options taken; anything else refused before the display is asked for; no display told
// in one line, never a crash.

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "platform/version.h"

// Starts the built program as a child process and checks its exit status, standard output and
// standard error against exact text. Rows of arguments and expected answers feed one shared check,
// which takes the display variables out of the child's environment, so a row gets a platform or
// display only by naming one itself. Two further tests start the program on their own: one with
// standard output on a full device, one with the screensaver's window variable set. Each run has
// its own process and environment, so the tests share no state and need no order.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data runs first and fills the table,
    // then its partner runs once for each row. Renaming one without the other breaks the pair.
    void answers_data();
    void answers();
    void answerThatCannotBeWritten_data();
    void answerThatCannotBeWritten();
    void fullScreenOpensTheWindowUnderXscreensaver();
};

void CommandLineTest::answers_data()
{
    // Only the first line of the usage. answers() recognises such rows by the word "Usage" and
    // compares them as a prefix, while the version text must match to its last character.
    const QString usage = QStringLiteral("Usage: wormdance [options]\n");
    const QString version = QStringLiteral("wormdance " WORMDANCE_VERSION "\n"
                                           "Copyright 2026 the wormdance developers.\n"
                                           "License MIT: <https://opensource.org/license/mit>.\n"
                                           "This is free software: you are free to change and redistribute it.\n"
                                           "There is NO WARRANTY, to the extent permitted by law.\n");
    // Each row streams its values in the order of these columns, and QFETCH asks for them by the
    // same names and types. A column changed here must change there and in every row.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");   // standard output starts with it
    QTest::addColumn<QString>("problem");  // standard error ends with it
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
    // Asked for, the usage comes whatever else the command line holds.
    QTest::newRow("--help after an unknown option") << QStringList{"--bogus", "--help"} << 0 << usage << "";
    QTest::newRow("--help before an argument") << QStringList{"--help", "picture.png"} << 0 << usage << "";
    QTest::newRow("--help with the screensaver") << QStringList{"--root", "--help"} << 0 << usage << "";
    // The same lone "-platform" without "--help" is refused with status 2 in a later row. Here the
    // request for usage wins, so the status is 0.
    QTest::newRow("--help before Qt's option without its value") << QStringList{"--help", "-platform"} << 0 << usage
                                                                 << "";
    QTest::newRow("--help after --version") << QStringList{"--version", "--help"} << 0 << usage << "";
    // The command line's platform takes precedence over the QT_QPA_PLATFORM=xcb that answers()
    // sets, so rows with "offscreen" need no display.
    QTest::newRow("after Qt's own option") << QStringList{"-platform", "offscreen", "-v"} << 0 << version << "";
    QTest::newRow("after Qt's option with a value") << QStringList{"-style", "fusion", "--version"} << 0 << version
                                                    << "";
    // Qt's options are taken (this one would fail without a display), the unknown refused.
    QTest::newRow("unknown option") << QStringList{"-platform", "offscreen", "--bogus"} << 2 << ""
                                    << "wormdance: Unknown option 'bogus'.\nTry 'wormdance --help'.\n";
    QTest::newRow("an argument") << QStringList{"-platform", "offscreen", "picture.png"} << 2 << ""
                                 << "wormdance: Unexpected argument 'picture.png'.\nTry 'wormdance --help'.\n";
    // Refused before the display is asked for.
    QTest::newRow("unknown option, no display") << QStringList{"--bogus"} << 2 << ""
                                                << "wormdance: Unknown option 'bogus'.\nTry 'wormdance --help'.\n";
    QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << 2 << ""
                                                   << "wormdance: Missing value after '-platform'.\nTry 'wormdance --help'.\n";
    // One line, the whole of standard error; where Qt itself found no platform to start,
    // after Qt's own lines.
    QTest::newRow("no display") << QStringList{} << 1 << ""
                                << "wormdance: cannot open the window: there is no display (DISPLAY is not set).\n";
    QTest::newRow("full screen, no display")
        << QStringList{"--full-screen"} << 1 << ""
        << "wormdance: cannot open the window: there is no display (DISPLAY is not set).\n";
    QTest::newRow("full screen for the screensaver")
        << QStringList{"--full-screen", "--root"} << 2 << ""
        << "wormdance: --full-screen is an option of the window, not of the screensaver (--root, --window-id).\n"
           "Try 'wormdance --help'.\n";
    // A display is named, so the message must quote it rather than say that DISPLAY is not set.
    QTest::newRow("unreachable display") << QStringList{"-display", ":65000"} << 1 << ""
                                         << "wormdance: cannot open the window: the X display ':65000' cannot be "
                                            "reached.\n";
    // The screensaver's options belong to the screensaver; it draws through X itself.
    QTest::newRow("a dance's option for the window") << QStringList{"-platform", "offscreen", "--worms", "3"} << 2 << ""
                                                     << "wormdance: --worms is an option of the screensaver (--root, "
                                                        "--window-id).\nTry 'wormdance --help'.\n";
    QTest::newRow("screensaver, bad window id") << QStringList{"--window-id", "x1"} << 2 << ""
                                                << "wormdance: --window-id takes an X window's id (decimal, or "
                                                   "hexadecimal after 0x), not 'x1'.\nTry 'wormdance --help'.\n";
    QTest::newRow("screensaver, no display") << QStringList{"--root"} << 1 << ""
                                             << "wormdance: cannot draw the screensaver: there is no display "
                                                "(DISPLAY is not set).\n";
    // "5" is a well-formed decimal id, unlike "x1" above, so the run gets past the arguments and
    // fails at the display: status 1, not 2.
    QTest::newRow("screensaver, unreachable display")
        << QStringList{"--window-id", "5", "-display", ":65000"} << 1 << ""
        << "wormdance: cannot draw the screensaver: the X display ':65000' cannot be reached.\n";
    // answers() looks for this row's name to allow other lines before the message. Rename it in
    // both places, or the comparison becomes exact.
    QTest::newRow("platform that cannot start") << QStringList{"-platform", "bogus"} << 1 << ""
                                                << "wormdance: cannot open the window: no platform plugin could "
                                                   "start.\n";
}

void CommandLineTest::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, problem);
    // Starts from the caller's environment so that whatever else the program needs to run stays.
    // Only the variables that could lead it to the tester's own desktop session are taken out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(WORMDANCE_PATH), arguments);
    // False on a time-out of 30 seconds and also when the program could not be started, so a run
    // that stays open fails here.
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // Checked before the status, because an exit code means something only after a normal exit; a
    // crash is told apart here.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, qPrintable(out + err));
    // Three cases: an expected output that is empty demands silence, a usage needs the right
    // beginning, and anything else must be equal.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : output.startsWith("Usage") ? out.startsWith(output) : out == output,
             qPrintable(out));
    // Standard error must equal the message, except in the one row where Qt writes lines of its
    // own first. An empty problem checks nothing here; usage rows have their silence checked
    // below.
    if (!problem.isEmpty())
        QVERIFY2(QTest::currentDataTag() == QByteArray("platform that cannot start") ? err.endsWith(problem)
                                                                                     : err == problem,
                 qPrintable(err));
    if (output.startsWith("Usage")) {
        QVERIFY2(out.contains("-h, --help") && out.contains("-v, --version") && out.contains("--full-screen"),
                 qPrintable(out));
        QVERIFY2(out.endsWith("\n\nReport bugs to: <https://wormdance.example.org/>\n"
                              "wormdance home page: <https://wormdance.example.org/>\n"),
                 qPrintable(out));
        QCOMPARE(err, QString());
    }
}

void CommandLineTest::answerThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << QStringLiteral("--help");
    QTest::newRow("--version") << QStringLiteral("--version");
}

// A usage or version sent to a full device fails, as any other write does.
void CommandLineTest::answerThatCannotBeWritten()
{
    QFETCH(QString, option);
    QProcess program;
    // On Linux every write to /dev/full fails with ENOSPC, whose system text ends the expected
    // message. The redirection has to be set before start().
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    program.start(QStringLiteral(WORMDANCE_PATH), {option});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("wormdance: Cannot write to standard output: No space left on device.\n"));
}

// Started from a session that xscreensaver's window variable reaches, --full-screen still
// asks for the window, not the hack.
void CommandLineTest::fullScreenOpensTheWindowUnderXscreensaver()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A well-formed id, so nothing about the value itself gives a reason to refuse it.
    environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), QStringLiteral("0x5"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(WORMDANCE_PATH), {QStringLiteral("--full-screen")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // The status alone would not tell the two modes apart, since the screensaver without a display
    // also ends with 1. The words "open the window" rather than "draw the screensaver" show which
    // one was chosen.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("wormdance: cannot open the window: there is no display (DISPLAY is not set).\n"));
}

// Supplies main(), which runs the private slots. The class with Q_OBJECT lives in a .cpp file, so
// its generated moc code has to be included after it.
QTEST_MAIN(CommandLineTest)
#include "ui_command_line_test.moc"
