// orvex-campaign ports, the scripts' one reader of a station's ports: the current configuration's
// ports as lines KEY=PORT, the first configuration when ORVEX.conf names none or an unknown one,
// only the ports a configuration has, and exit 2 with a reason when the files cannot be read. It
// never writes into the station's folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One section for each case. "A" is first and serves as the fallback; the second has a further
// computer and a further DD connection, whose ports 2999, 2998 and 2997 must not appear, and an
// RLS connection with port 0, which must not be mistaken for either.
const QByteArray kSettings = R"(<ComplexSettings>
  <Section Name="A">
    <ExternalConnections><ExternalTCP Name="a" IP="127.0.0.1" Port1="1001"/></ExternalConnections>
    <ProtocolConnections><DDProtocol><ProtocolUDP Name="ДД" IP="127.0.0.1" Port1="1002" Port2="1003"/></DDProtocol></ProtocolConnections>
  </Section>
  <Section Name="Второй">
    <ExternalConnections>
      <ExternalProjectsPath ProjectsFolderName="Projects"/>
      <ExternalTCP Name="b" IP="127.0.0.1" Port1="2001"/>
      <ExternalTCP Name="b2" IP="127.0.0.1" Port1="2999"/>
    </ExternalConnections>
    <ProtocolConnections>
      <RLSProtocol><ProtocolTCP Name="1" IP="127.0.0.1" Port1="0"/></RLSProtocol>
      <DDProtocol>
        <ProtocolUDP Name="ДД" IP="127.0.0.1" Port1="2002" Port2="2003"/>
        <ProtocolUDP Name="ДД2" IP="127.0.0.1" Port1="2998" Port2="2997"/>
      </DDProtocol>
    </ProtocolConnections>
  </Section>
  <Section Name="no DD">
    <ExternalConnections><ExternalTCP Name="c" IP="127.0.0.1" Port1="3001"/></ExternalConnections>
    <ProtocolConnections><DDProtocol/></ProtocolConnections>
  </Section>
  <Section Name="no computer">
    <ExternalConnections/>
    <ProtocolConnections><DDProtocol><ProtocolUDP Name="ДД" IP="127.0.0.1" Port1="4002" Port2="4003"/></DDProtocol></ProtocolConnections>
  </Section>
  <Section Name="bad ports">
    <ExternalConnections><ExternalTCP Name="e" IP="127.0.0.1" Port1="70000"/></ExternalConnections>
    <ProtocolConnections><DDProtocol><ProtocolUDP Name="ДД" IP="127.0.0.1" Port1="5002" Port2="x"/></DDProtocol></ProtocolConnections>
  </Section>
</ComplexSettings>
)";

// The RLS port comes from this file, the others from ComplexSettings.xml. An empty `section` still
// writes the element, so "none named" here means an empty name, not a missing element.
QByteArray conf(const QByteArray &section, const QByteArray &rlsPort = "4000")
{
    return "<ORVEX><RLSport>" + rlsPort + "</RLSport><ComplexSection>" + section + "</ComplexSection></ORVEX>\n";
}

// Tells ports() not to create the file at all, which is another case than a file without content.
const QByteArray kAbsent = "(absent)";

} // namespace

// A single data-driven case: each row gives the content of the two files and what the program must
// return, print and say on its error output.
class TestCampaignPorts : public QObject {
    Q_OBJECT
private slots:
    void ports_data()
    {
        QTest::addColumn<QByteArray>("orvexConf");
        QTest::addColumn<QByteArray>("complexSettings");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("said"); // a part of stderr; empty: stderr stays empty

        // Ports of section "A", shared by the two rows that fall back to the first section.
        const QByteArray first = "RLS_PORT=4000\nAGENT_PORT=1001\nDD_RECEIVE_PORT=1002\nDD_SEND_PORT=1003\n";
        QTest::newRow("the named configuration, its first computer and DD connection")
            << conf("Второй") << kSettings << 0 << QByteArray("RLS_PORT=4000\nAGENT_PORT=2001\nDD_RECEIVE_PORT=2002\nDD_SEND_PORT=2003\n")
            << QString();
        QTest::newRow("none named: the first") << conf("") << kSettings << 0 << first << QString();
        QTest::newRow("an unknown one named: the first") << conf("Третий") << kSettings << 0 << first << QString();
        // A port the configuration does not have loses its whole line; it is not printed as 0 or
        // left empty.
        QTest::newRow("without DD") << conf("no DD") << kSettings << 0 << QByteArray("RLS_PORT=4000\nAGENT_PORT=3001\n")
                                    << QString();
        QTest::newRow("without a computer") << conf("no computer") << kSettings << 0
                                            << QByteArray("RLS_PORT=4000\nDD_RECEIVE_PORT=4002\nDD_SEND_PORT=4003\n") << QString();
        // 70000 is above 65535, the highest port, and "x" is no number. 5002 alone would be valid,
        // but it is left out together with its unusable partner. The exit code stays 0, as the
        // files themselves could be read.
        QTest::newRow("ports that are none left out") << conf("bad ports") << kSettings << 0 << QByteArray("RLS_PORT=4000\n")
                                                      << QStringLiteral("Port1 \"70000\" is no port");
        // A 0 counts as no port. The complaint goes to stderr and the other three lines are still
        // printed.
        QTest::newRow("no RLS port") << conf("A", "0") << kSettings << 0
                                     << QByteArray("AGENT_PORT=1001\nDD_RECEIVE_PORT=1002\nDD_SEND_PORT=1003\n")
                                     << QStringLiteral("gives no RLS port");
        // From here on the exit code is 2 and stdout stays empty, so a script reading the lines
        // gets no partial set of ports.
        QTest::newRow("ORVEX.conf missing") << kAbsent << kSettings << 2 << QByteArray() << QStringLiteral("ORVEX.conf cannot be read");
        QTest::newRow("ORVEX.conf malformed") << QByteArray("<ORVEX><RLSport>4000</ORVEX>") << kSettings << 2 << QByteArray()
                                              << QStringLiteral("ORVEX.conf cannot be read");
        QTest::newRow("ComplexSettings.xml missing") << conf("A") << kAbsent << 2 << QByteArray()
                                                     << QStringLiteral("ComplexSettings.xml does not exist");
        // Without its closing tag the text is no longer well-formed XML. The replacement works on
        // a copy, as the constant serves the other rows too.
        QTest::newRow("ComplexSettings.xml malformed") << conf("A") << QByteArray(kSettings).replace("</ComplexSettings>", "") << 2
                                                       << QByteArray() << QStringLiteral("ComplexSettings.xml cannot be read");
        // Well-formed but without a section, so there is not even a first one to fall back to.
        QTest::newRow("no configuration") << conf("A") << QByteArray("<ComplexSettings/>") << 2 << QByteArray()
                                          << QStringLiteral("has no configuration");
    }

    void ports()
    {
        QFETCH(QByteArray, orvexConf);
        QFETCH(QByteArray, complexSettings);
        QTemporaryDir station;
        QVERIFY(station.isValid());
        for (const auto &[name, text] : {std::pair{QStringLiteral("ORVEX.conf"), orvexConf},
                                         std::pair{QStringLiteral("ComplexSettings.xml"), complexSettings}}) {
            if (text == kAbsent)
                continue;
            QFile file(station.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Both sides count bytes, not characters: the Cyrillic names take two bytes a letter
            // in UTF-8.
            QCOMPARE(file.write(text), qint64(text.size()));
            QVERIFY(file.flush());
        }
        // Taken after the test's own files are written and before the program runs, so any file in
        // the later list that is not in this one was made by the program.
        const QStringList before = QDir(station.path()).entryList(QDir::Files, QDir::Name);

        QProcess tool;
        tool.start(QStringLiteral(ORVEX_BIN_DIR "/orvex-campaign"), {QStringLiteral("ports"), QStringLiteral("--station"), station.path()});
        // Also false when the program could not be started, which errorString() then explains.
        QVERIFY2(tool.waitForFinished(30000), qPrintable(tool.errorString()));
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        // QTEST compares with the column of that name in the current row, so these two need no
        // QFETCH.
        QTEST(tool.exitCode(), "exitCode");
        QTEST(tool.readAllStandardOutput(), "output");
        QFETCH(QString, said);
        // The empty case needs its own branch: contains() is true for an empty string whatever the
        // text, so an unexpected message would go unnoticed.
        QVERIFY2(said.isEmpty() ? errors.isEmpty() : errors.contains(said), qPrintable(errors));
        // Nothing written: a missing file is not replaced by a default one.
        QCOMPARE(QDir(station.path()).entryList(QDir::Files, QDir::Name), before);
    }
};

// The test only handles files and a process, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestCampaignPorts)
#include "tst_campaign_ports.moc"
