// orvex-campaign: checks a campaign file against a station before anything runs, and reads a
// results folder's summary back into an exit status.
//
//   orvex-campaign check FILE --station DIR     exit 0: runnable; 2: one error per line on stderr
//   orvex-campaign status RESULTS_DIR           exit 0: every run passed; 1: not; 2: no summary

#include "campaign/CampaignFile.h"
#include "campaign/StationEnvironment.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvex-campaign"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Checks campaign files and reads campaign results."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("check FILE | status RESULTS_DIR"));
    const QCommandLineOption station(QStringLiteral("station"), QStringLiteral("The station's folder (ORVEX.conf, ComplexSettings.xml)."),
                                     QStringLiteral("dir"), QStringLiteral("."));
    parser.addOption(station);
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() == 2 && args.at(0) == QLatin1String("check"))
        return check(args.at(1), parser.value(station));
    if (args.size() == 2 && args.at(0) == QLatin1String("status"))
        return status(args.at(1));
    std::fprintf(stderr, "usage: orvex-campaign check FILE --station DIR | status RESULTS_DIR\n");
    return 2;
}
