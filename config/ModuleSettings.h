#pragma once
// ORVEX's own settings file "ORVEX.conf": read once at GUI start-up, four single values written
// back later. Every rewrite goes to a temporary file beside it and is renamed into place, so an
// interrupted write never leaves a truncated file behind.

#include "contracts/ExchangeRecords.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QString>

/// The outcome of one write-back: ok, or the reason the file was left as it was (operator text).
struct SettingsWrite {
    bool ok = false;
    QString reason;
    explicit operator bool() const { return ok; }
};

class ModuleSettings {
    Q_DECLARE_TR_FUNCTIONS(ModuleSettings)
public:
    /// The file name every reader and writer uses, relative to the process's current directory.
    static constexpr const char *kDefaultFileName = "ORVEX.conf";

    explicit ModuleSettings(const QString &filePath = QString::fromLatin1(kDefaultFileName));

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &filePath) { m_filePath = filePath; }

    /// Resets every value to its default, then reads the file (missing or malformed: defaults).
    /// When launcherDocument is given, the file named by "SettingsConfName" is parsed into it (a
    /// missing or broken file leaves it empty). Returns whether ORVEX.conf itself was read.
    bool read(QDomDocument *launcherDocument = nullptr);
    /// As read() without the launcher document, from ORVEX.conf's text (no file is touched).
    /// Returns whether the text parsed.
    bool readText(const QByteArray &text);

    // The write-backs. Each changes the in-memory value, then rewrites only the elements already
    // in the file (an absent element is not created). A missing or unparsable file, or one that
    // cannot be replaced, is left as it is; the result names why, for the operator.
    SettingsWrite saveLanguage(const QString &code);
    SettingsWrite saveProjectDir(const QString &dir);
    SettingsWrite saveComplexSection(const QString &section);
    /// Updates the in-memory record, then replaces "Init_SK" as the root's last child. A record
    /// with a value that is not a finite number or a flag other than 0 or 1 is refused whole:
    /// neither kept nor written.
    SettingsWrite saveInitSk(const C1_MTM::Init_SK &record);

    // Values (defaults: empty texts, port 0, not the time manager, an all-zero record).
    QString settingsConfName;  ///< "SettingsConfName": the Launcher configuration file
    QString settingsConfDir;   ///< "SettingsConfDir": folder of version.txt
    quint16 rlsPort = 0;       ///< "RLSport"
    QString language;          ///< "Language": "ru", "en" or empty
    QString initCondDir;       ///< "InitCondDir": IC folder name inside the project folder
    QString projectDir;        ///< "ProjectDir": empty = no project chosen
    QString complexSection;    ///< "ComplexSection"
    QString vistorExe;         ///< "VistorExe" as read, with a backslash appended
    QString vistorExeName;     ///< "VistorExeName"
    bool timeManager = false;  ///< "TimeManager" is exactly "True"
    C1_MTM::Init_SK initSk{};  ///< "Init_SK"; also the record the RLS server sends

    /// The scene editor program: "VistorExe" joined with "VistorExeName", separators made
    /// portable (the stored folder carries a Windows-style trailing backslash).
    QString vistorProgramPath() const;

    /// The load time-out: seconds the engine has to report an IC loaded ("LoadTimeout").
    double loadTimeoutSeconds = kDefaultLoadTimeoutSeconds;
    static constexpr double kDefaultLoadTimeoutSeconds = 60.0;
    /// Below a second no engine reports a scene loaded: every Load would fail at once.
    static constexpr double kMinLoadTimeoutSeconds = 1.0;
    static constexpr double kMaxLoadTimeoutSeconds = 86400.0;

    /// Parses one "Init_SK" element (missing parts read as 0). A value that is no finite number,
    /// or a flag other than 0 or 1, is invalid: a journal line, and that value reads as 0.
    static C1_MTM::Init_SK parseInitSk(const QDomElement &element);
    /// The reason the record cannot be sent or saved; empty when every value is valid.
    static QString invalidInitSk(const C1_MTM::Init_SK &record);
    /// "LoadTimeout" in seconds (a decimal fraction allowed); out of [min, max] or no number: a
    /// journal line and the default.
    static double parseLoadTimeout(const QString &text);

    /// "ArchiveFreeSpaceMB" of the file, in bytes: below this much free space on an archive's disk
    /// the operator is warned. 0 when absent or invalid (a journal line): the archive's own rule,
    /// ten minutes at the present write rate and at least 100 MB.
    static qint64 archiveFreeSpaceBytes(const QString &filePath = QString::fromLatin1(kDefaultFileName));
    static constexpr qint64 kMaxArchiveFreeSpaceMB = 1024LL * 1024 * 1024;

private:
    /// Resets every value to its default, then takes the values doc holds.
    void take(const QDomDocument &doc);
    SettingsWrite rewriteText(const QString &tag, const QString &value, bool replaceNode);

    QString m_filePath;
};
