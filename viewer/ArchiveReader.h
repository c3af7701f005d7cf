#pragma once
// The two archive readers: the header (object names and descriptors) and the data lines. The file
// stays open between the two reads. Neither shows a message: a false result leaves its reason in
// errorString(), which the windows show under errorTitle().

#include "viewer/ParameterDescriptor.h"
#include "viewer/ViewerVariant.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace viewer {

/// Per object, one flag per descriptor: 1 = load this parameter.
using SelectionMarks = QVector<QVector<int>>;

class ArchiveReader {
public:
    explicit ArchiveReader(ViewerVariant variant);
    ~ArchiveReader();

    /// Opens path (closing any earlier file) and reads the header into objects. A file that cannot
    /// be opened reads as an empty one. False after a structure error (file closed).
    bool readHeader(const QString &path, Catalogue &objects);
    /// Same from a device the reader takes over (tests, fuzzing).
    bool readHeader(std::unique_ptr<QIODevice> device, Catalogue &objects);
    /// Reads the data lines into the objects' lists, loading the parameters marked 1. True when
    /// the whole file was read; false after a structure error (file closed).
    bool readData(Catalogue &objects, const SelectionMarks &marks);
    void close();

    /// Longest line accepted; a longer one is a structure error (no allocation follows it).
    static constexpr qint64 kMaxLine = 4 * 1024 * 1024;
    /// Most objects a header may name (Plotter archives at most that many); more is a structure
    /// error, so a short line of names cannot ask for a huge catalogue.
    static constexpr int kMaxObjects = 4096;
    /// Most parameter lines kept in file order (ORVEX's built-in viewer writes 22); more is a
    /// structure error.
    static constexpr int kMaxDescriptors = 256;

    /// Why the last read returned false ("Неверная структура архивного файла."); empty after a
    /// read that succeeded. Set by the thread that read.
    QString errorString() const { return m_error; }
    /// Title of the critical message a window shows a read error under ("Ошибка чтения CSV").
    static QString errorTitle();
    /// Whether the last read stopped before a last line cut short (no line end: the writing was
    /// interrupted) and skipped it; everything before it was read.
    bool lastLineCut() const { return m_lastLineCut; }
    /// What the windows tell the operator when the last line was cut and skipped.
    static QString cutLineText();

    /// The ids a header placed by id puts into its seven slots, in slot order (Plotter's).
    static QStringList slotIds();

    /// Parses one decimal number with "," or "." as separator; false for anything else.
    static bool parseNumber(const char *begin, const char *end, double &value);
    static bool parseInteger(const char *begin, const char *end, qint64 &value);

private:
    /// Closes the file and records the structure error; returns false for the caller to return.
    bool fail();

    ViewerVariant m_variant;
    std::unique_ptr<QIODevice> m_device;
    QString m_error;
    bool m_lastLineCut = false;
};

} // namespace viewer
