// The campaign file's readers on arbitrary text: the JSON layer that keeps every value's line,
// the campaign reader over it and the check against a station. Every refusal names a line the
// text has; what the JSON layer accepts Qt's own JSON reader accepts as the same document (Qt's
// is the looser of the two: it takes duplicate keys and "5."), so nothing outside JSON gets in.

#include "campaign/CampaignFile.h"
#include "campaign/JsonLines.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using fuzzsupport::require;

namespace {

const QString kPath = QStringLiteral("/fuzz/campaigns/c.json");

campaign::Environment environment()
{
    campaign::Environment e;
    e.icFolder = QStringLiteral("/fuzz/no-such-folder/IC");
    e.configurations = {{QStringLiteral("human"), QString()}, {QStringLiteral("dd"), QStringLiteral("object")}};
    e.ddParameters = QStringList {QStringLiteral("Xo"), QStringLiteral("dh")};
    e.plotterParameters = QStringList {QStringLiteral("Lat"), QStringLiteral("Alt")};
    e.checkDdArchive = [](const QString &path, campaign::ReplayFacts *facts) {
        if (facts)
            facts->modelSeconds = double(path.size() % 7);
        return path.size() % 2 ? QStringLiteral("odd") : QString();
    };
    e.checkReference = [](const QString &path, const campaign::ParameterRef &) {
        return path.size() % 3 ? QString() : QStringLiteral("a third");
    };
    return e;
}

/// Equal documents, numbers compared as the doubles the reader gives: Qt keeps a long integer
/// such as 39999999999999999 as an integer, which never equals its nearest double.
bool same(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i)
            if (!same(x.at(i), y.at(i)))
                return false;
        return true;
    }
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!same(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    return a == b;
}

void checkJson(const QByteArray &text, int lines)
{
    campaign::JsonWithLines json;
    QString error;
    if (!campaign::parseJsonWithLines(text, json, error)) {
        const int line = fuzzsupport::lineAfter(error, QStringLiteral("line "));
        require(line >= 1 && line <= lines, "a JSON error names a line of the text", error);
        return;
    }
    require(error.isEmpty(), "an accepted text leaves no error", error);
    for (auto it = json.lines.constBegin(); it != json.lines.constEnd(); ++it)
        require(it.value() >= 1 && it.value() <= lines, "every value's line is a line of the text", it.key());
    // Qt's reader takes only an object or an array as the whole document.
    if (!json.root.isObject() && !json.root.isArray())
        return;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QJsonParseError qtError {};
    const QJsonDocument qt = QJsonDocument::fromJson(body, &qtError);
    require(qtError.error == QJsonParseError::NoError, "Qt's reader takes what the campaign's reader takes",
        qtError.errorString());
    const QJsonValue qtRoot = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
    require(same(qtRoot, json.root), "both readers read the same document");
}

void checkCampaign(const QByteArray &text, int lines)
{
    campaign::Campaign c;
    QString error;
    if (!campaign::parseCampaign(text, kPath, QStringLiteral("/fuzz/station"), c, error)) {
        const int line = fuzzsupport::lineAfter(error, kPath + QLatin1Char(':'));
        require(line >= 1 && line <= lines, "a campaign error names a line of the file", error);
        return;
    }
    require(!c.runs.isEmpty(), "an accepted campaign has runs");
    for (const campaign::Run &run : c.runs) {
        require(run.line >= 1 && run.line <= lines, "a run's line is a line of the file");
        require(run.durationSeconds > 0, "a run lasts");
        for (const campaign::Limit &limit : run.limits) {
            require(limit.minimum || limit.maximum || (limit.reference && limit.reference->tolerance > 0),
                "a limit bounds something");
            require(limit.fromSeconds >= 0 && limit.fromSeconds < run.durationSeconds, "a limit starts within its run");
            bool recorded = false;
            for (const campaign::ParameterRef &p : run.record)
                recorded = recorded || p.key() == limit.parameter.key();
            require(recorded, "every limited parameter is recorded");
        }
    }
    for (const QString &e : campaign::checkCampaign(c, environment())) {
        const int line = fuzzsupport::lineAfter(e, c.filePath + QLatin1Char(':'));
        require(line >= 1 && line <= lines, "a station check names a line of the file", e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzzsupport::bytes(data, size);
    const int lines = fuzzsupport::lineCount(text);
    checkJson(text, lines);
    checkCampaign(text, lines);
    return 0;
}
