// A launcher run with Scenelink, the engine stand-in and a probe module in ORVEX's place: the
// load of a demo IC completes, the catalogue reaches the extension interface and the feed moves
// the controlled object in the engine.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestScenelinkLauncher : public QObject {
    Q_OBJECT

private slots:
    void loadCompletesInALauncherRun()
    {
        QTemporaryDir dir;
        const QString calls = dir.filePath(QStringLiteral("calls.log"));
        const QString log = dir.filePath(QStringLiteral("launcher.log"));
        const QString config = dir.filePath(QStringLiteral("launcher.xml"));
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The two-argument arg() fills %1 and %2 in a single pass, so a temporary path that
        // happens to contain "%2" is not substituted again.
        f.write(QStringLiteral("<Launcher>\n"
                               "  <Provider Library=\"TellurnEngine\" LoadingMs=\"200\" CallLogFile=\"%1\"/>\n"
                               "  <Load ModuleName=\"SceneDriver\" Library=\"%2\"/>\n"
                               "  <Load ModuleName=\"Scenelink\"/>\n"
                               "</Launcher>\n")
                    .arg(calls, QStringLiteral(SCENE_DRIVER_PATH))
                    .toUtf8());
        // Closing flushes the text to disk before the launcher process opens the file.
        f.close();

        QProcess launcher;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SCENE_DRIVER_IC"),
                   QStringLiteral(ORVEX_SOURCE_DIR "/demo/project/IC/Polygon_day.xml"));
        env.insert(QStringLiteral("SCENE_DRIVER_OBJECT"), QStringLiteral("Главный_объект"));
        launcher.setProcessEnvironment(env);
        // Standard error is merged into standard output so that readAll() returns both, and a
        // failed check below can print them with the log.
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(QStringLiteral(LAUNCHER_PATH),
                       {QStringLiteral("-s"), config, QStringLiteral("--log"), log,
                        QStringLiteral("--run-seconds"), QStringLiteral("60")});
        QVERIFY(launcher.waitForStarted(10000));
        // The run is asked to last 60 seconds; waiting up to 90 leaves half a minute for start-up
        // and shutdown before the test gives up.
        QVERIFY2(launcher.waitForFinished(90000), "the run did not end");
        const QByteArray output = launcher.readAll();
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);

        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        // The launcher log is decoded with the local 8-bit encoding, while the engine's call log
        // below is UTF-8. Mixing them up would garble the Cyrillic texts on systems where the two
        // differ.
        const QString text = QString::fromLocal8Bit(logFile.readAll());
        QVERIFY2(text.contains(QStringLiteral("[Scenelink] Загрузка движка с исходным состоянием (IC): ")), qPrintable(text + output));
        QVERIFY2(text.contains(QStringLiteral("[Scenelink] ... OnEngineLoaded конец. ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("SceneDriver: Scenelink loaded")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("SceneDriver: MTM 5 RLI 2")), qPrintable(text));

        QFile callFile(calls);
        QVERIFY(callFile.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(callFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // An exact count, so a second load of the engine during the run fails the test as surely
        // as a missing one.
        QCOMPARE(lines.count(QStringLiteral("Engine Load")), 1);
        QVERIFY(lines.contains(QStringLiteral("Object Главный_объект SetPosition 1 2 3")));
        // The angles reach the engine reordered: the scene tests get this same 20 30 10 from a
        // feed of 10, 20, 30.
        QVERIFY(lines.contains(QStringLiteral("Object Главный_объект SetOrientation 20 30 10")));
    }
};

QTEST_GUILESS_MAIN(TestScenelinkLauncher)
#include "tst_scenelink_launcher.moc"
