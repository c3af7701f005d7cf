#pragma once
// A run's archives as the campaign reads them, through the viewer's own reader: which kind a file
// is (ORVEX's DD archive or Plotter's), the part of a file one run wrote, and one parameter's
// values over the run. Every data line is read (the viewer's windows load one in twenty of
// Plotter's; a limit must see them all).

#include "campaign/CampaignFile.h"
#include "campaign/Limits.h"

#include <QString>

namespace campaign {

/// By the header's form; Plotter's when it is not a readable DD archive.
ArchiveKind archiveKindOf(const QString &path);
/// Empty when path is a DD archive a replay can play, else why not: readable, with data lines,
/// their model times never going back, and standing still only before the recorded run and after
/// it (the replay takes a standing model time for pause: a repeat inside the run would pause the
/// complex there). facts: what it holds.
QString checkDdArchive(const QString &path, ReplayFacts *facts = nullptr);
/// Empty when path is an archive of parameter's kind (DD or Plotter's) with its object and
/// parameter and data lines, else why not.
QString checkReferenceArchive(const QString &path, const ParameterRef &parameter);
/// Copies source's header and its data from byte offset `from` (0: the whole file) to target.
bool copyArchivePart(const QString &source, qint64 from, const QString &target);
/// The parameter's values and unit; seconds count from the archive's first data line, whose model
/// time is the series' startSeconds.
Series readSeries(const QString &archive, const ParameterRef &parameter);

/// The parameter ids of each archive kind.
QStringList ddParameterIds();
QStringList plotterParameterIds();

} // namespace campaign
