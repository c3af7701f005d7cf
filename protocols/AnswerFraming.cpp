/*
 * Cuts a byte stream into whole records, with the caller's buffer carrying the tail between calls.
 */
#include "protocols/AnswerFraming.h"

namespace rlsframing {

std::vector<C1_IC::IC> takeAnswers(QByteArray &partial, const char *data, qint64 size)
{
    constexpr int kSize = int(sizeof(C1_IC::IC));
    std::vector<C1_IC::IC> answers;
    if (data != nullptr && size > 0)
        partial.append(data, int(size));
    // With 5 bytes kept and 30 arriving, 35 - 35 % 14 = 28: two answers leave, 7 bytes stay.
    const int complete = partial.size() - partial.size() % kSize;
    answers.reserve(std::size_t(complete / kSize));
    for (int offset = 0; offset < complete; offset += kSize) {
        C1_IC::IC answer;
        records::readAt(partial.constData(), std::size_t(complete), std::size_t(offset), answer);
        answers.push_back(answer);
    }
    partial.remove(0, complete);
    return answers;
}

} // namespace rlsframing
