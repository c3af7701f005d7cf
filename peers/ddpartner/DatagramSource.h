#pragma once
// Where the DD partner's object states come from. The partner asks once per datagram with the
// model time of that datagram; the flight model computes the state, a recorded run could look it
// up. Head, tail and run state are the partner's own.

#include "contracts/ExchangeRecords.h"

namespace ddpartner {

class DatagramSource {
public:
    virtual ~DatagramSource() = default;
    /// Fills the packet's time and parameters for model time modelSeconds (never decreasing
    /// between calls).
    virtual void stateAt(double modelSeconds, C1_PEVM_DD::kpm_pack &packet) = 0;
};

} // namespace ddpartner
