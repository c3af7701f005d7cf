// orvex-campaign: checks a campaign file against a station before anything runs, reads a
// results folder's summary back into an exit status, and tells the scripts which ports the
// station's current configuration uses.
//
//   orvex-campaign check FILE --station DIR     exit 0: runnable; 2: one error per line on stderr
//   orvex-campaign status RESULTS_DIR           exit 0: every run passed; 1: not; 2: no summary
//   orvex-campaign compare RESULTS_A RESULTS_B  prints what changed from A to B (verdicts, worst
//                                               values); exit 0: nothing, 1: something, 2: a
//                                               summary cannot be read
//   orvex-campaign index CAMPAIGNS_DIR          writes CAMPAIGNS_DIR/index.html again
//   orvex-campaign ports --station DIR          exit 0: lines KEY=PORT on stdout, only for the ports
//                                               the configuration has (RLS_PORT, AGENT_PORT,
//                                               DD_RECEIVE_PORT and DD_SEND_PORT together), a note
//                                               on stderr for each port given that is no port;
//                                               2: the files cannot be read (the reason on stderr)

#include "common/ConsoleCodePage.h"
#include "campaign/CampaignFile.h"
#include "campaign/CampaignHistory.h"
#include "campaign/StationEnvironment.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The port lines end in a bare "\n" on every system: a shell script that reads them on Windows
// would otherwise take the "\r" into each port.
void plainLineEnds(std::FILE *stream)
{
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

int check(const QString &file, const QString &stationDir)
{
    campaign::Campaign c;
    QString error;
    if (!campaign::readCampaign(file, stationDir, c, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    campaign::Environment environment;
    if (!campaign::stationEnvironment(stationDir, c.project, environment, error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
        return 2;
    }
    const QStringList errors = campaign::checkCampaign(c, environment);
    for (const QString &e : errors)
        std::fprintf(stderr, "%s\n", qPrintable(e));
    if (!errors.isEmpty())
        return 2;
    std::printf("%s: campaign \"%s\", %d runs, ready\n", qPrintable(file), qPrintable(c.name), int(c.runs.size()));
    return 0;
}

int status(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("summary.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: no summary.json\n", qPrintable(folder));
        return 2;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray runs = root.value(QStringLiteral("runs")).toArray();
    if (runs.isEmpty())
        return 2;
    for (const QJsonValue &run : runs)
        if (run.toObject().value(QStringLiteral("verdict")).toString() != QLatin1String("pass"))
            return 1;
    return 0;
}

int compare(const QString &a, const QString &b)
{
    QStringList lines;
    int changes = 0;
    QString error;
    if (!campaign::compareResults(a, b, lines, changes, error)) {
        std::fprintf(stderr, "orvex-campaign: %s\n", qPrintable(error));
        return 2;
    }
    bool written = true;
    for (const QString &line : lines)
        written = std::printf("%s\n", qPrintable(line)) > 0 && written;
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "orvex-campaign: the comparison could not be written\n");
        return 2;
    }
    return changes == 0 ? 0 : 1;
}

int writeIndex(const QString &root)
{
    QString error;
    if (!campaign::writeCampaignIndex(root, &error)) {
        std::fprintf(stderr, "orvex-campaign: %s/index.html: %s\n", qPrintable(root), qPrintable(error));
        return 2;
    }
    return 0;
}

int ports(const QString &stationDir)
{
    campaign::StationPorts found;
    QString error;
    if (!campaign::stationPorts(stationDir, found, error)) {
        std::fprintf(stderr, "orvex-campaign: %s\n", qPrintable(error));
        return 2;
    }
    for (const QString &note : found.notes)
        std::fprintf(stderr, "orvex-campaign: %s, left out\n", qPrintable(note));
    const std::pair<const char *, quint16> lines[] = {{"RLS_PORT", found.rls},
                                                      {"AGENT_PORT", found.agent},
                                                      {"DD_RECEIVE_PORT", found.ddReceive},
                                                      {"DD_SEND_PORT", found.ddSend}};
    bool written = true;
    plainLineEnds(stdout);
    for (const auto &[key, port] : lines)
        if (port != 0)
            written = std::printf("%s=%u\n", key, unsigned(port)) > 0 && written;
    // A script that read half the lines would start a partner on the wrong ports.
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "orvex-campaign: the ports could not be written\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    console::useLocalCodePage();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvex-campaign"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Checks campaign files, reads and compares campaign results, and a station's ports."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("check FILE | status RESULTS_DIR | compare A B | index DIR | ports"));
    const QCommandLineOption station(QStringLiteral("station"), QStringLiteral("The station's folder (ORVEX.conf, ComplexSettings.xml)."),
                                     QStringLiteral("dir"), QStringLiteral("."));
    parser.addOption(station);
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() == 2 && args.at(0) == QLatin1String("check"))
        return check(args.at(1), parser.value(station));
    if (args.size() == 2 && args.at(0) == QLatin1String("status"))
        return status(args.at(1));
    if (args.size() == 3 && args.at(0) == QLatin1String("compare"))
        return compare(args.at(1), args.at(2));
    if (args.size() == 2 && args.at(0) == QLatin1String("index"))
        return writeIndex(args.at(1));
    if (args.size() == 1 && args.at(0) == QLatin1String("ports"))
        return ports(parser.value(station));
    std::fprintf(stderr, "usage: orvex-campaign check FILE --station DIR | status RESULTS_DIR | compare RESULTS_A RESULTS_B | index CAMPAIGNS_DIR | "
                         "ports --station DIR\n");
    return 2;
}
