#pragma once
// Campaigns run before, read back from their results folders' summary.json: the campaign index
// (run/campaigns/index.html: every campaign with its date, build and counts, and per run name its
// verdicts over time, each linking to its report) and what changed between two results folders.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace campaign {

struct StoredCheck {
    QString key;   ///< what matches it across campaigns: its id, else its text
    QString text;  ///< "Главный_объект, dh ≤ 2 from 2 s"
    bool passed = false;
    std::optional<double> worst; ///< none: no value, or not a number (note says which)
    QString note;
    QString unit;
};

struct StoredRun {
    QString name;
    QString verdict; ///< "pass", "fail", "error", "interrupted"
    QString folder;
    QVector<StoredCheck> checks;
};

struct StoredCampaign {
    QString folder; ///< the results folder's name
    QString path;   ///< absolute
    QString problem; ///< why it could not be read; empty when it was
    QString name;
    QDateTime start;
    QString build;
    QString commit;
    int passed = 0, failed = 0, errors = 0, interrupted = 0;
    int exitStatus = -1;
    QVector<StoredRun> runs;
};

/// One results folder; problem says what was missing or unreadable.
StoredCampaign readStoredCampaign(const QString &folder);
/// Every results folder below root, oldest first (a folder without a summary is listed too).
QVector<StoredCampaign> readStoredCampaigns(const QString &root);

QByteArray campaignIndexHtml(const QVector<StoredCampaign> &campaigns);
/// Writes root/index.html whole. False with the reason.
bool writeCampaignIndex(const QString &root, QString *error = nullptr);

/// What changed from results folder a to b: per run its verdict, per check its verdict and worst
/// value, runs found in one only. Returns the lines to print ("->" between before and after: a
/// Windows console's code page has no arrow); changes counts what differs.
/// False (error set) when either folder's summary cannot be read.
bool compareResults(const QString &a, const QString &b, QStringList &lines, int &changes, QString &error);

} // namespace campaign
