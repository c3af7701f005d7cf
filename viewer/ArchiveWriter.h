#pragma once
// The archive writer: one CSV file per load of an initial condition, a header of nine lines and one
// data line per step. The caller holds the archive lock for the whole step.

#include "common/WindowsNames.h"
#include "viewer/ParameterDescriptor.h"
#include "viewer/ViewerVariant.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>

namespace viewer {

class ArchiveWriter {
public:
    /// "../ORVEX/Archive/" + base + "_" + stamp + ".csv"; base "none" for an empty path. Where the
    /// disk is Windows' a base it refuses is made safe (winnames::safeName).
    static QString makeFileName(const QByteArray &icPath, const QDateTime &localNow);
    /// The IC file's name without folder and without everything from its first "."; "none" for "".
    static QString baseName(const QByteArray &icPath);
    /// Why the local disk refuses an archive named after `base` (ok() where it takes it).
    static winnames::NameCheck baseRefusal(const QString &base);
    /// Fixed notation with six decimals, every "." replaced by ",".
    static QByteArray formatNumber(double value);
    /// A name or text as the header writes it: ";" becomes "," and a line break a space, so the
    /// file keeps its fields and lines.
    static QString fieldText(QString text);
    /// Lines 1..9 and one data line, each ending with CR LF.
    static QByteArray header(const Catalogue &objects, const ViewerVariant &variant);
    static QByteArray dataLine(const Catalogue &objects);

    /// What one step appends to which file.
    struct Append {
        QString fileName;
        QByteArray bytes;
        bool withHeader = false;
        /// The file is still to be created (and its folder made) by the one who writes the bytes.
        bool claim = false;
    };

    /// One step under the archive lock: maybe a new name, then (when allowed) the header once and a
    /// data line; every list is then cut back to its last element. Nothing here touches the disk,
    /// so sampling never waits for it: the bytes are written after the lock is released
    /// (ArchiveSink), which first creates the file where the step asks for it. ORVEX's and
    /// Plotter's archives are named alike in the same folder, so a name made in the same second by
    /// the other writer gets "_2", "_3"… rather than one file holding both (which neither reader
    /// could read); claimed() then takes the name the file got.
    Append prepare(Catalogue &objects, int runState, const QByteArray &icPath, const ViewerVariant &variant);
    /// After the file of a step was created (under the lock): later steps write to fileName.
    void claimed(const Append &append, const QString &fileName);
    /// After a failed write that carried the header (under the lock): the next step writes it again.
    void headerLost(const Append &append);

    QString fileName() const { return m_fileName; }
    bool headerWritten() const { return m_headerWritten; }
    /// The clock the names are stamped with (tests give a fixed one).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QString m_fileName;
    bool m_headerWritten = false;
    bool m_claimed = false; ///< the file of m_fileName was created by this writer
    bool m_named = false;
    QByteArray m_namedFor;
};

} // namespace viewer
