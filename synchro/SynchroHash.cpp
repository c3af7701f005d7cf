#include "synchro/SynchroHash.h"

#include "common/NetworkPath.h"
#include "synchro/SynchroFileIo.h"
#include "synchro/SynchroFiles.h"
#include "synchro/SynchroParallel.h"
#include "synchro/SynchroStatus.h"
#include "common/Journal.h"

#include <QFile>
#include <QVector>

#if __has_include(<openssl/evp.h>)
#include <openssl/evp.h>
#define ORVEX_SYNCHRO_OPENSSL 1
#else
#include <QCryptographicHash>
#endif

#include <memory>
#include <vector>

namespace synchro {
namespace {

// Small enough to stay in the core's own cache between the read and the digest, large enough that
// a big file costs few reads.
constexpr qint64 kReadBlock = 256 << 10;
constexpr int kDigestSize = 32;
// A digest is 32 bytes; a larger ".hash" file is not read whole.
constexpr qint64 kMaxHashFile = 4 * kDigestSize;

#ifdef ORVEX_SYNCHRO_OPENSSL
/// One per thread, reset for every file: making a context, and looking the algorithm up by name,
/// cost more than the digest of a small file.
class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) {}
    void reset() { m_ok = m_ctx && EVP_DigestInit_ex(m_ctx.get(), algorithm(), nullptr) == 1; }
    void add(const char *data, qint64 size)
    {
        m_ok = m_ok && EVP_DigestUpdate(m_ctx.get(), data, size_t(size)) == 1;
    }
    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_ctx.get(), digest, &length) != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(digest), int(length));
    }

private:
    static const EVP_MD *algorithm()
    {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
        // Fetched once for the process (never freed: it lives as long as the library).
        static const EVP_MD *const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
#else
        return EVP_sha256();
#endif
    }
    struct Free {
        void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_ctx;
    bool m_ok = false;
};
#else
class Sha256 {
public:
    void reset() { m_hash.reset(); }
    void add(const char *data, qint64 size) { m_hash.addData(data, int(size)); }
    QByteArray result() { return m_hash.result(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
#endif

/// What one thread keeps from file to file: the digest's context and the read buffer.
struct DigestTools {
    Sha256 hash;
    QByteArray block{int(kReadBlock), Qt::Uninitialized};
};

/// The digest of an open file, read to its end; empty when a read fails.
QByteArray digestOf(ReadOnlyFile &file, DigestTools &tools)
{
    tools.hash.reset();
    for (;;) {
        const qint64 got = file.read(tools.block.data(), kReadBlock);
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        tools.hash.add(tools.block.constData(), got);
    }
    return tools.hash.result();
}

} // namespace

QByteArray fileDigest(const QString &localPath)
{
    ReadOnlyFile file;
    if (file.open(localPath) != ReadOnlyFile::Opened::Ok)
        return QByteArray();
    DigestTools tools;
    return digestOf(file, tools);
}

namespace {

/// A side's folder as a thread keeps it from file to file: its text as the list has it (up to its
/// last '/'), and the folder it resolves to, open; and the thread's digest tools.
struct SideFolder {
    QString written;
    SynchroFolder folder;
    DigestTools *tools = nullptr;
};

/// sideDigest with the side's folder open in `side` (made the side's folder when it is not).
QByteArray sideDigestIn(SideFolder &side, const QString &path)
{
    // Most sides are in the folder of the one before: that is known without a copy of its text.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringRef written = path.leftRef(slash + 1); // with its '/': "" is ".", "/" the root
    if (side.written != written || side.folder.path().isEmpty()) {
        side.written = written.toString();
        side.folder.reset(netpath::resolve(slash > 0 ? path.left(slash)
                                                     : slash == 0 ? QStringLiteral("/") : QStringLiteral(".")));
    }
    SynchroFolder &folder = side.folder;
    const QString name = path.mid(slash + 1);
    const QString hashName = name + QLatin1String(".hash");
    // Each name spelled for the system once, for the calls that follow.
    const QByteArray nativeName = QFile::encodeName(name);
    const QByteArray nativeHashName = nativeName + QByteArrayLiteral(".hash");
    // The folder's one listing tells which ".hash" files there are; opening one is the look at it.
    if (folder.mayHold(hashName, nativeHashName.constData())) {
        ReadOnlyFile hashFile;
        switch (folder.openFile(hashName, hashFile, nativeHashName.constData())) {
        case ReadOnlyFile::Opened::Ok: {
            char bytes[kMaxHashFile + 1];
            qint64 size = 0;
            for (;;) {
                const qint64 got = hashFile.read(bytes + size, kMaxHashFile + 1 - size);
                if (got < 0)
                    return QByteArray();
                if (got == 0)
                    break;
                size += got;
                if (size > kMaxHashFile)
                    return QByteArray();
            }
            return QByteArray(bytes, int(size));
        }
        case ReadOnlyFile::Opened::Failed:
            return QByteArray();
        case ReadOnlyFile::Opened::Missing:
            break;
        }
    }
    QByteArray digest;
    {
        ReadOnlyFile file;
        if (folder.openFile(name, file, nativeName.constData()) == ReadOnlyFile::Opened::Ok)
            digest = digestOf(file, *side.tools);
    }
    // An unreadable file gets no ".hash": an empty one would later be trusted as a match.
    if (digest.size() == kDigestSize
        && folder.writeNewFile(hashName, digest.constData(), digest.size(), nativeHashName.constData())
            == NewFileResult::Failed)
        journal::error(QStringLiteral("Не удалось записать файл контрольной суммы: ") + hashFileOf(path));
    return digest;
}

} // namespace

QByteArray sideDigest(const QString &path)
{
    DigestTools tools;
    SideFolder folder;
    folder.tools = &tools;
    return sideDigestIn(folder, path);
}

bool checksumStep(const QStringList &sources, const QStringList &destinations, QList<int> &marks)
{
    journal::info(QStringLiteral("Начало проверки хешей"));
    const int count = qMin(sources.size(), destinations.size());
    // Both sides of every pair are independent digests: 2 x count jobs, several at once (the
    // reading waits for the disk, the digest takes a core). Side 2i is sources[i], 2i+1 its copy.
    // Each thread goes through its own stretch of the list, so through folders of its own.
    // A thread keeps the folder of its last source and of its last copy open.
    QVector<QByteArray> digests(2 * count);
    QByteArray *digest = digests.data(); // each job writes its own item; nothing detaches
    const int threads = workerThreads();
    std::vector<DigestTools> tools(static_cast<size_t>(threads));
    std::vector<SideFolder> folders(static_cast<size_t>(2 * threads));
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i].tools = &tools[i / 2];
    parallelStretches(2 * count, threads, [&](int side, int thread) {
        SideFolder &folder = folders[size_t(2 * thread + side % 2)];
        digest[side] = sideDigestIn(folder, side % 2 == 0 ? sources.at(side / 2) : destinations.at(side / 2));
    });
    bool allMatched = true;
    marks = QList<int>();
    marks.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray &local = digests.at(2 * i);
        const bool match = !local.isEmpty() && local == digests.at(2 * i + 1);
        marks.append(int(match ? SynchroStatus::Succeeded : SynchroStatus::Failed));
        allMatched = allMatched && match;
    }
    journal::info(QStringLiteral("Конец проверки хешей"));
    return allMatched;
}

} // namespace synchro
