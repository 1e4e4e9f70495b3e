// The program's command line, run as a terminal runs it: usage and version without a
// display and without opening a window; Qt's own options taken; anything else refused.

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "platform/version.h"

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void CommandLineTest::answers_data()
{
    const QString usage = QStringLiteral("Usage: wormdance [options]\n");
    const QString version = QStringLiteral("wormdance " WORMDANCE_VERSION "\n");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");   // standard output starts with it
    QTest::addColumn<QString>("problem");  // standard error contains it
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
    QTest::newRow("after Qt's own option") << QStringList{"-platform", "offscreen", "-v"} << 0 << version << "";
    // Qt's options are taken (this one would fail without a display), the unknown refused.
    QTest::newRow("unknown option") << QStringList{"-platform", "offscreen", "--bogus"} << 1 << ""
                                    << "wormdance: Unknown option 'bogus'.";
    QTest::newRow("an argument") << QStringList{"-platform", "offscreen", "picture.png"} << 1 << ""
                                 << "wormdance: Unexpected argument 'picture.png'.";
}

void CommandLineTest::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, problem);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(WORMDANCE_PATH), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, qPrintable(out + err));
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    if (!problem.isEmpty())
        QVERIFY2(err.contains(problem), qPrintable(err));
    if (output.startsWith("Usage")) {
        QVERIFY2(out.contains("-h, --help") && out.contains("-v, --version"), qPrintable(out));
        QCOMPARE(err, QString());
    }
}

QTEST_MAIN(CommandLineTest)
#include "ui_command_line_test.moc"
