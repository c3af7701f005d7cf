// The launcher program with tiny probe plug-ins (and ORVEX itself): call order, interface lookups,
// providers, the three ways to stop, bad configurations and missing libraries.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/Programs.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

// Initialised before main, so program() must work without an application object.
const QString kLauncher = testprograms::program("launcher");
const QString kProbes = QStringLiteral(PROBE_DIR);

/// The platform's file name of plug-in library "name", as the launcher forms it.
QString lib(const QString &name)
{
#if defined(Q_OS_WIN)
    return name + QStringLiteral(".dll");
#else
    return QStringLiteral("lib") + name + QStringLiteral(".so");
#endif
}
// The library's file name as bytes, ready to be joined into the XML of a configuration.
QByteArray libUtf8(const char *name)
{
    return lib(QLatin1String(name)).toUtf8();
}

// The defaults describe a failure, so an Outcome that was never filled in cannot pass for a normal
// exit with code 0.
struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QStringList lines; ///< "LEVEL text", without the time stamp
    QByteArray raw;
};

// Cuts the time stamp off each line: 10 characters of date, a space, 12 of time with milliseconds
// and another space make 24. What is left starts with the level, as in "INFO  [launcher] stopped".
// Pieces of 24 bytes or less are dropped, among them the empty one after the last line end.
QStringList messages(const QByteArray &out)
{
    QStringList lines;
    // Standard output in text mode ends lines with "\r\n" on Windows.
    for (QByteArray l : out.split('\n')) {
        // A "\r" left in place would make the exact comparisons in inOrder and run fail.
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.size() > 24)
            lines.append(QString::fromLocal8Bit(l.mid(24)));
    }
    return lines;
}

/// Whether every expected line occurs in lines, in this order (others may come between).
bool inOrder(const QStringList &lines, const QStringList &expected, QString *missing)
{
    // The position only moves forward. With lines A, X, B and expected A, B it goes to 1 after A,
    // skips X, finds B at 2 and ends at 3.
    int at = 0;
    for (const QString &e : expected) {
        while (at < lines.size() && lines.at(at) != e)
            ++at;
        // The reported line may still occur earlier in the output; it is missing only after the
        // match before it.
        if (at == lines.size()) {
            *missing = e;
            return false;
        }
        // Steps past the matched line, so an entry expected twice needs two lines.
        ++at;
    }
    return true;
}

// The macro is variadic because the preprocessor splits a braced list at its commas; __VA_ARGS__
// puts it together again. QFAIL returns from the enclosing function, so use this directly in a
// test function: in a helper it would end the helper alone. On failure the lines argument is
// evaluated a second time.
#define VERIFY_IN_ORDER(lines, ...)                                                          \
    do {                                                                                     \
        QString missing_;                                                                    \
        if (!inOrder(lines, __VA_ARGS__, &missing_))                                         \
            QFAIL(qPrintable("not found in order: " + missing_ + "\n" + lines.join('\n'))); \
    } while (0)

} // namespace

// The tests share m_dir, which initTestCase fills with the probe libraries. A typical test writes
// a configuration there, starts the real launcher as a separate process and judges it by its exit
// code and journal. Functions ending in _data supply the rows for the test of the same name.
class LauncherTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Replaces an earlier file of that name, since the rows of a data-driven test reuse one name.
    // The file is closed when f goes out of scope, so its content is on disk before the launcher
    // starts.
    QString writeConfig(const QString &name, const QByteArray &xml)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(xml);
        return path;
    }

    /// The polite stop another program asks for: SIGTERM, or on Windows a WM_CLOSE to the thread.
    static void requestStop(QProcess &p)
    {
#if defined(Q_OS_WIN)
        p.terminate();
#else
        ::kill(pid_t(p.processId()), SIGTERM);
#endif
    }

    /// Runs the launcher to its end. With stopWhenSeen, the stop is asked for once that journal
    /// line has come, however long the modules took to get there.
    Outcome run(const QStringList &args, const QStringList &env = {}, const QString &dir = QString(),
                int timeoutMs = 60000, const QString &stopWhenSeen = QString())
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Splits at the first "=" only, so a value may itself contain "=". These entries are added
        // to the test's own environment and override entries of the same name.
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        // The default folder holds both the written configurations and the "probes" folder that
        // their relative library paths name.
        p.setWorkingDirectory(dir.isEmpty() ? m_dir.path() : dir);
        // Keeps standard error out of raw, which is checked line by line for stamps and compared
        // with the log file.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(kLauncher, args);
        Outcome o;
        QElapsedTimer clock;
        clock.start();
        bool started = p.waitForStarted(timeoutMs);
        if (started && !stopWhenSeen.isEmpty()) {
            // The whole output is parsed again on each pass, so a line that arrived in two pieces
            // is recognised once it is complete. The loop also ends at the time limit or when the
            // launcher exits early.
            while (!messages(o.raw).contains(stopWhenSeen) && clock.elapsed() < timeoutMs
                   && p.state() == QProcess::Running) {
                // The short wait lets the clock and the process state be looked at again even when
                // no output comes.
                p.waitForReadyRead(100);
                o.raw += p.readAllStandardOutput();
            }
            requestStop(p);
        }
        // Waits for what is left of the limit, but at least a second: with 89800 of 90000 ms used,
        // the launcher still gets 1000 ms rather than 200 to shut down.
        if (!started || !p.waitForFinished(int(qMax<qint64>(1000, timeoutMs - clock.elapsed())))) {
            // A launcher killed here reports CrashExit, which the tests that compare status
            // detect.
            p.kill();
            p.waitForFinished();
        }
        o.exitCode = p.exitCode();
        o.status = p.exitStatus();
        // Appends, because the loop above may already have taken the first part of the output.
        o.raw += p.readAllStandardOutput();
        o.lines = messages(o.raw);
        return o;
    }

    // The common configuration: ProbeA nested under RealTime, ProbeB in a Load of its own, and
    // between them a module with no library to load. Each test using it thus also shows that a
    // failed load does not stop the others. The extra text goes in just before the closing tag.
    static QByteArray probes(const QByteArray &extra = {})
    {
        return "<Launcher>\n"
               " <Load ModuleName=\"RealTime\">\n"
               "  <Module ModuleName=\"ProbeA\" Library=\"probes/" + libUtf8("ProbeA") + "\"/>\n"
               "  <Module ModuleName=\"Missing\"/>\n"
               " </Load>\n"
               " <Load ModuleName=\"ProbeB\" Library=\"probes/" + libUtf8("ProbeB") + "\"/>\n"
               + extra + "</Launcher>\n";
    }

private slots:
    // Runs once before the tests; if a check fails here, QtTest runs none of them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(kLauncher), qPrintable(kLauncher));
        QVERIFY(QDir(m_dir.path()).mkpath("probes"));
        // One library is copied under two file names. The probe takes its module name from its
        // file name, so the copies act as ProbeA and ProbeB.
        for (const char *n : {"ProbeA", "ProbeB"})
            QVERIFY(QFile::copy(kProbes + "/" + lib("ProbeModule"), m_dir.filePath("probes/" + lib(n))));
        QVERIFY(QFile::copy(kProbes + "/" + lib("ProbeProvider"), m_dir.filePath("probes/" + lib("ProbeProvider"))));
    }

    // The expected list is grouped by phase: both probes pass one entry point before ProbeA
    // reaches the next.
    void callsEntryPointsInOrder()
    {
        const QString config = writeConfig("order.xml", probes());
        const QString logFile = m_dir.filePath("order.log");
        // At a 5 ms period, 0.3 s leaves room for about 60 ticks, while the test needs just the
        // first one of each probe.
        const Outcome o = run({"-s", config, "--run-seconds", "0.3", "--period-ms", "5", "--log", logFile});
        QCOMPARE(o.status, QProcess::NormalExit);
        QCOMPARE(o.exitCode, 0);
        VERIFY_IN_ORDER(o.lines, {"INFO  [probe ProbeA] Initialize", "INFO  [probe ProbeB] Initialize",
                                  "INFO  [probe ProbeA] Initialize_RT", "INFO  [probe ProbeB] Initialize_RT",
                                  "INFO  [probe ProbeA] RequestInterfaces", "INFO  [probe ProbeB] RequestInterfaces",
                                  "INFO  [launcher] module ProbeB requests IProbe of ProbeClass (flag 1)",
                                  "INFO  [probe ProbeA] first Run", "INFO  [probe ProbeB] first Run",
                                  "INFO  [launcher] stopping (run time over)",
                                  "INFO  [probe ProbeA] Terminate", "INFO  [probe ProbeB] Terminate",
                                  "INFO  [probe ProbeA] Release", "INFO  [probe ProbeB] Release"});
        // The missing library is named with its path; the others ran.
        const QString missing = QDir::toNativeSeparators(QDir(testprograms::binDir()).filePath(lib("Missing")));
        bool reported = false;
        // Only the start of the line is compared, so whatever follows the path is left open.
        for (const QString &l : o.lines)
            reported |= l.startsWith("ERROR [launcher] cannot load module Missing from " + missing);
        QVERIFY2(reported, qPrintable(o.lines.join('\n')));
        // Every line is stamped; the log file holds the same lines.
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (INFO |ERROR) "));
        // Looks at the raw output, so lines too short for messages() are checked too. The pattern
        // takes "INFO " with its padding space, which is why expected lines have two spaces after
        // INFO.
        for (const QByteArray &l : o.raw.split('\n'))
            if (!l.isEmpty())
                QVERIFY2(stamp.match(QString::fromLocal8Bit(l)).hasMatch(), l.constData());
        QFile f(logFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A byte-for-byte comparison, so order, stamps and line ends must agree as well.
        QCOMPARE(f.readAll(), o.raw);
    }

    void extensionsAndProviders()
    {
        const QString config = writeConfig(
            "ext.xml", probes(" <Provider Library=\"probes/" + libUtf8("ProbeProvider") + "\" LoadingMs=\"1000\"/>\n"));
        // Only ProbeA asks. The list covers another module, one that failed to load and the asking
        // module itself.
        const Outcome o = run({"-s", config, "--run-seconds", "0.3"},
                              {"PROBE_ASK=ProbeA", "PROBE_ASK_LIST=ProbeB,Missing,ProbeA"});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(o.lines.contains("INFO  [provider] LoadingMs=1000"));
        // The provider logs "configured" when it is called with a null key; that must happen
        // before the first module is initialised.
        VERIFY_IN_ORDER(o.lines, {"INFO  [provider] configured", "INFO  [probe ProbeA] Initialize"});
        // ProbeB's line must come between ProbeA's first two answers, because ask() calls
        // SetObjectParams before it moves on to the next name.
        VERIFY_IN_ORDER(o.lines, {"INFO  [probe ProbeA] extension ProbeB: found",
                                  "INFO  [probe ProbeB] SetObjectParams ProbeA 1 2 3 4 5 6",
                                  "INFO  [probe ProbeA] extension Missing: none",
                                  "INFO  [probe ProbeA] extension ProbeA: found",
                                  "INFO  [probe ProbeA] ProbeClass: provided"});
    }

    void stopsWhenAGuiEnds()
    {
        const QString config = writeConfig("stop.xml", probes());
        // Without --run-seconds the stop has to come from ProbeB's fifth tick; otherwise run()
        // kills the launcher after its 60 s.
        const Outcome o = run({"-s", config}, {"PROBE_STOP=ProbeB"});
        QCOMPARE(o.exitCode, 0);
        VERIFY_IN_ORDER(o.lines, {"INFO  [probe ProbeB] NotifyGuiEnded", "INFO  [launcher] stopping (stop requested)",
                                  "INFO  [probe ProbeA] Terminate", "INFO  [probe ProbeB] Release",
                                  "INFO  [launcher] stopped"});
    }

    // The polite stops the platform has: signals on Linux; on Windows WM_CLOSE to the main thread
    // (QProcess::terminate) and Ctrl+Break to the launcher's console group.
    void stopsOnRequest_data()
    {
        // One int column holds a signal number, a window message or a console event, depending on
        // the platform.
        QTest::addColumn<int>("request");
#if defined(Q_OS_WIN)
        QTest::newRow("WM_CLOSE") << int(WM_CLOSE);
        QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT);
#else
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
#endif
    }
    // Starts its own process instead of using run(), which can send just one kind of stop and sets
    // no creation flags.
    void stopsOnRequest()
    {
        QFETCH(int, request);
        const QString config = writeConfig("signal.xml", probes());
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
#if defined(Q_OS_WIN)
        // A group of its own, so the console event reaches the launcher and not this test.
        p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *a) {
            // Windows turns off Ctrl+C for a process started in a new group, so Ctrl+Break is the
            // console event to use.
            a->flags |= CREATE_NEW_PROCESS_GROUP;
        });
#endif
        p.start(kLauncher, {"-s", config});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // The macro evaluates its expression repeatedly, so out has to accumulate what each read
        // removes from the process. Once ProbeB's first Run appears, both modules are ticking.
        QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains("[probe ProbeB] first Run"), 30000);
#if defined(Q_OS_WIN)
        if (request == WM_CLOSE)
            p.terminate();
        else if (!GenerateConsoleCtrlEvent(DWORD(request), DWORD(p.processId()))) {
            // QSKIP leaves the function, so the launcher must be ended first.
            p.kill();
            p.waitForFinished(10000);
            QSKIP("no console to send Ctrl+Break through");
        }
#else
        ::kill(pid_t(p.processId()), request);
#endif
        QVERIFY(p.waitForFinished(30000));
        out += p.readAllStandardOutput();
        // On Linux a process that dies from an unhandled signal gives CrashExit, so NormalExit
        // shows that the launcher handled it.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        VERIFY_IN_ORDER(messages(out), {"INFO  [launcher] stopping (signal received)", "INFO  [probe ProbeA] Release"});
    }

    void badConfigurationRunsEmpty_data()
    {
        QTest::addColumn<QByteArray>("xml"); // "<none>": no file
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray("<none>") << "ERROR [launcher] cannot open the configuration file ";
        QTest::newRow("malformed") << QByteArray("<Launcher><Load ModuleName=\"ProbeA\">") << "ERROR [launcher] malformed configuration file ";
        QTest::newRow("empty") << QByteArray("") << "ERROR [launcher] malformed configuration file ";
        // This row is well-formed XML, so the complaint concerns the element and not the file.
        QTest::newRow("provider without library") << QByteArray("<L><Provider/></L>") << "ERROR [launcher] a Provider element without a Library attribute is ignored";
    }
    // A bad configuration is reported but is no failure of the program: it runs without modules
    // until its time is over and exits with 0.
    void badConfigurationRunsEmpty()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, problem);
        const QString path = xml == "<none>" ? m_dir.filePath("absent.xml") : writeConfig("bad.xml", xml);
        const Outcome o = run({"-s", path, "--run-seconds", "0.1"});
        QCOMPARE(o.exitCode, 0);
        bool found = false;
        // The file messages go on with more text after the fixed part, so only the beginning is
        // compared.
        for (const QString &l : o.lines)
            found |= l.startsWith(problem);
        QVERIFY2(found, qPrintable(o.lines.join('\n')));
        QVERIFY(!o.raw.contains("[probe"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{};
        QTest::newRow("-s without file") << QStringList{"-s"};
        QTest::newRow("period zero") << QStringList{"-s", "x.xml", "--period-ms", "0"};
        QTest::newRow("period not a number") << QStringList{"-s", "x.xml", "--period-ms", "ten"};
        QTest::newRow("negative run time") << QStringList{"-s", "x.xml", "--run-seconds=-1"};
        QTest::newRow("unknown option") << QStringList{"-s", "x.xml", "--fast"};
    }
    // No x.xml is written, yet an absent configuration alone would give exit code 0. The 2
    // therefore comes from the arguments.
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QCOMPARE(run(args).exitCode, 2);
    }

    // ORVEX in the launcher: its journal lines in order, with the working folder holding
    // ORVEX.conf and the launcher configuration.
    void orvexJournal_data()
    {
        QTest::addColumn<bool>("withProbe");
        QTest::newRow("ORVEX and a probe") << true;
        QTest::newRow("only ORVEX") << false;
    }
    void orvexJournal()
    {
        QFETCH(bool, withProbe);
        if (!QFile::exists(QStringLiteral(ORVEX_BIN_DIR "/") + lib("ORVEX")))
            QSKIP("the ORVEX plug-in is not built");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // The working folder is not m_dir here, so the probe needs its full path.
        const QByteArray probe = withProbe
            ? "  <Module ModuleName=\"ProbeA\" Library=\"" + m_dir.filePath("probes/" + lib("ProbeA")).toUtf8() + "\"/>\n"
            : QByteArray();
        QFile l(work.filePath("launcher.xml"));
        QVERIFY(l.open(QIODevice::WriteOnly));
        l.write("<Launcher>\n <Load ModuleName=\"RealTime\">\n  <Module ModuleName=\"ORVEX\"/>\n" + probe + " </Load>\n</Launcher>\n");
        // Closed by hand because l lives until the end of the function, and the launcher must find
        // the complete text.
        l.close();
        QFile c(work.filePath("ORVEX.conf"));
        QVERIFY(c.open(QIODevice::WriteOnly));
        // SettingsConfName names the same launcher.xml that is passed with -s.
        c.write("<ORVEX>\n <SettingsConfName>launcher.xml</SettingsConfName>\n <TimeManager>True</TimeManager>\n</ORVEX>\n");
        c.close();

        // Stopped once the main window is built: a loaded machine takes its time to get there.
        const Outcome o = run({"-s", "launcher.xml"}, {"QT_QPA_PLATFORM=offscreen"}, work.path(), 90000,
                              QStringLiteral("INFO  [ORVEX] Создание MainWindow"));
        QCOMPARE(o.status, QProcess::NormalExit);
        QCOMPARE(o.exitCode, 0);
        // The launcher configuration decides this line: with ProbeA listed a field is created for
        // it, without it the number of Alive modules is reported as 0.
        const QString fields = withProbe ? "INFO  [ORVEX] Создание поля в Shared Memory: ProbeA_Alive"
                                         : "ERROR [ORVEX] Количество Alive модулей 0";
        VERIFY_IN_ORDER(o.lines, {"INFO  [ORVEX] Инициализация (Initialize)", "INFO  [ORVEX] Initialize_RT начало",
                                  "INFO  [ORVEX] Initialize_RT конец", "INFO  [ORVEX] Создание QApp", fields,
                                  "INFO  [ORVEX] Создание MainWindow", "INFO  [ORVEX] Вызвался Terminate",
                                  "INFO  [ORVEX] Выгрузка (Release)",
                                  // the real main window was built and is closed by Release
                                  "INFO  [ORVEX] Вызвался деструктор ORVEX"});
    }
};

// The test itself needs no GUI application; windows exist only in the launcher process, which uses
// the offscreen platform for ORVEX.
QTEST_GUILESS_MAIN(LauncherTest)
#include "tst_launcher.moc"
