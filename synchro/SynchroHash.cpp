#include "synchro/SynchroHash.h"

#include "common/NetworkPath.h"
#include "synchro/SynchroFiles.h"
#include "synchro/SynchroParallel.h"
#include "synchro/SynchroStatus.h"
#include "common/Journal.h"

#include <QFile>
#include <QVector>
#include "synchro/SynchroReplacingFile.h"

#if __has_include(<openssl/evp.h>)
#include <openssl/evp.h>
#define ORVEX_SYNCHRO_OPENSSL 1
#else
#include <QCryptographicHash>
#endif

#include <memory>

namespace synchro {
namespace {

constexpr qint64 kReadBlock = 1 << 20;
constexpr int kDigestSize = 32;

#ifdef ORVEX_SYNCHRO_OPENSSL
class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) { m_ok = m_ctx && EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr) == 1; }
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
    struct Free {
        void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_ctx;
    bool m_ok = false;
};
#else
class Sha256 {
public:
    void add(const char *data, qint64 size) { m_hash.addData(data, int(size)); }
    QByteArray result() { return m_hash.result(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
#endif

QByteArray readHashFile(const QString &hashPath)
{
    QFile file(hashPath);
    // A digest is 32 bytes; a larger file is not read whole.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * kDigestSize)
        return QByteArray();
    return file.readAll();
}

} // namespace

QByteArray fileDigest(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    Sha256 hash;
    QByteArray block(int(kReadBlock), Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), kReadBlock);
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        hash.add(block.constData(), got);
    }
    return hash.result();
}

QByteArray sideDigest(const QString &path)
{
    const QString local = netpath::resolve(path);
    const QString hashPath = netpath::resolve(hashFileOf(path));
    if (QFile::exists(hashPath))
        return readHashFile(hashPath);
    const QByteArray digest = fileDigest(local);
    // An unreadable file gets no ".hash": an empty one would later be trusted as a match.
    if (digest.size() == kDigestSize) {
        SynchroReplacingFile out(hashPath);
        if (!out.open(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                      | QFileDevice::ReadOther)
            || !out.write(digest.constData(), digest.size()) || !out.commit())
            journal::error(QStringLiteral("Не удалось записать файл контрольной суммы: ") + hashFileOf(path));
    }
    return digest;
}

bool checksumStep(const QStringList &sources, const QStringList &destinations, QList<int> &marks)
{
    journal::info(QStringLiteral("Начало проверки хешей"));
    const int count = qMin(sources.size(), destinations.size());
    // Both sides of every pair are independent digests: 2 x count jobs, several at once (the
    // reading waits for the disk, the digest takes a core). Side 2i is sources[i], 2i+1 its copy.
    QVector<QByteArray> digests(2 * count);
    QByteArray *digest = digests.data(); // each job writes its own item; nothing detaches
    parallelBlocks(2 * count, 1, workerThreads(), [&](int begin, int end) {
        for (int side = begin; side < end; ++side)
            digest[side] = sideDigest(side % 2 == 0 ? sources.at(side / 2) : destinations.at(side / 2));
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
