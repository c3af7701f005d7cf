#pragma once
// Station answers arrive as a stream of 14-byte records that TCP may split or join anywhere.

#include "contracts/ExchangeRecords.h"

#include <QByteArray>

#include <vector>

namespace rlsframing {

/// Appends size bytes to partial, moves every complete answer out in order and leaves the
/// incomplete rest (fewer than 14 bytes) in partial.
std::vector<C1_IC::IC> takeAnswers(QByteArray &partial, const char *data, qint64 size);

} // namespace rlsframing
