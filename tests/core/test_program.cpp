// The program as the operator's desktop runs it: the real executable with its cache folder.
#include "support/show_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>

// Each test runs the real executable as a child process from a temporary folder holding a copy of
// the binary and a link named "cache" to the fixture's cache folder, and waits until start-up has
// the show database open before going on.
class TestProgram : public QObject {
    Q_OBJECT

    // True once the process holds the show database open: start-up has got that far.
    static bool holdsFile(qint64 pid, const QString& path)
    {
        // On Linux every open descriptor of a process is a symbolic link under /proc/<pid>/fd that
        // points at what it holds.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // QDir::System is needed because descriptors of pipes and sockets link to targets that do
        // not exist, and QDir leaves such entries out without it.
        const auto entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries)
            if (QFile::symLinkTarget(fds.filePath(fd)) == path)
                return true;
        return false;
    }

    // The real program on the fixture's show, started from a folder of its own.
    struct Program {
        // Declared before the process, so the process is destroyed before the folder is removed.
        QTemporaryDir dir;
        QProcess process;

        // Starts without waiting; the caller checks waitForStarted itself.
        explicit Program(const ShowFixture& fixture)
        {
            const QString program = dir.filePath("quillon");
            QFile::copy(QUILLON_BINARY, program);
            QFile::link(fixture.cacheDir(), dir.filePath("cache"));
            process.start(program, {});
        }
        ~Program()
        {
            // SIGKILL, then a wait of up to 5 s so the process is gone before the folder goes.
            process.kill();
            process.waitForFinished(5000);
        }
    };

private slots:
    // One run per row: the same check for SIGTERM and for SIGINT.
    void terminationSignalsCloseTheConsoleInOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void terminationSignalsCloseTheConsoleInOrder()
    {
        QFETCH(int, signal);
        const ShowFixture fixture;
        QTemporaryDir programDir;
        const QString program = programDir.filePath("quillon");
        QVERIFY(QFile::copy(QUILLON_BINARY, program));
        QVERIFY(QFile::link(fixture.cacheDir(), programDir.filePath("cache")));

        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // Polls every 50 ms for at most 20 s.
        const QDeadlineTimer started(20000);
        while (!holdsFile(process.processId(), fixture.databasePath()) && !started.hasExpired())
            QTest::qWait(50);
        QVERIFY2(holdsFile(process.processId(), fixture.databasePath()), "start-up stalled");
        // Opening the database comes before the event loop runs, so the signal is held back until
        // the program can act on it.
        QTest::qWait(300); // into the event loop

        ::kill(pid_t(process.processId()), signal);
        // A normal exit with code 0 means the program handled the signal and quit by itself; a
        // process ended by the signal would report CrashExit instead.
        QVERIFY2(process.waitForFinished(15000), "the program did not end");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        // The database was closed properly: another program can open it at once.
        QCOMPARE(fixture.scalar(R"(select count(*) from "layout")").toInt(), 1);
    }

    void aSecondCopySaysTheShowIsInUse()
    {
        const ShowFixture fixture;
        Program first(fixture);
        QVERIFY(first.process.waitForStarted());
        const QDeadlineTimer started(20000);
        while (!holdsFile(first.process.processId(), fixture.databasePath()) &&
               !started.hasExpired())
            QTest::qWait(50);
        QVERIFY2(holdsFile(first.process.processId(), fixture.databasePath()), "start-up stalled");

        // Started while the first copy still holds the database.
        Program second(fixture);
        QVERIFY(second.process.waitForStarted());
        QByteArray said;
        const QDeadlineTimer told(30000);
        // Collects standard error in 200 ms waits until the refusal appears or 30 s pass.
        while (!said.contains("Cannot open") && !told.hasExpired()) {
            second.process.waitForReadyRead(200);
            said += second.process.readAllStandardError();
        }
        // Used only in the failure message.
        const bool firstRuns = first.process.state() == QProcess::Running;
        QVERIFY2(said.contains("in use by another copy of the program"),
                 qPrintable(QStringLiteral("the first copy %1; the second said: %2")
                                .arg(firstRuns ? "runs" : "has ended", QString::fromUtf8(said))));
    }

    void thePreparationToolExplainsItself_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("--help") << "--help" << 0;
        // An unknown option must end with exit code 2 and still print the usage.
        QTest::newRow("an unknown option") << "--force" << 2;
    }

    void thePreparationToolExplainsItself()
    {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QProcess tool;
        // An empty working folder, so the check below can see whether the tool created anything
        // named after its argument.
        tool.setWorkingDirectory(dir.path());
        tool.start(PREPARE_BINARY, {argument});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), exitCode);
        const QByteArray said = tool.readAllStandardOutput() + tool.readAllStandardError();
        QVERIFY2(said.startsWith("Usage: quillon-prepare-cache"), said.constData());
        // No folder named after the option, here or beside the tool.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!QFileInfo::exists(QFileInfo(PREPARE_BINARY).dir().filePath(argument)));
    }
};

// No window is needed: the tests only drive child processes.
QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
