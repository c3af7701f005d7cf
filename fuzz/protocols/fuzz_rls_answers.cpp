// Station answers cut into reads at the places the input chooses: every answer comes out once,
// whole and in order, whatever the cuts.

#include "protocols/AnswerFraming.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the read size pattern; the rest: the stream.
    const unsigned pattern = data[0];
    const char *stream = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;
    QByteArray partial;
    size_t at = 0, answers = 0, step = 0;
    while (at < length) {
        const size_t n = std::min(length - at, size_t(1 + ((pattern >> (step++ % 8)) * 7 % 31)));
        const std::vector<C1_IC::IC> got = rlsframing::takeAnswers(partial, stream + at, qint64(n));
        for (const C1_IC::IC &ic : got) {
            if (std::memcmp(&ic, stream + answers * sizeof(C1_IC::IC), sizeof(ic)) != 0)
                std::abort();
            ++answers;
        }
        at += n;
        if (partial.size() >= int(sizeof(C1_IC::IC)))
            std::abort();
    }
    if (answers != length / sizeof(C1_IC::IC) || size_t(partial.size()) != length % sizeof(C1_IC::IC))
        std::abort();
    return 0;
}
