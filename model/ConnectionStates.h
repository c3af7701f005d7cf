#pragma once
// The typed states of the complex's connections: the link of a row (what its status light shows)
// and a radar station's four answer flags as a mask. The connections window maps them to its
// lights and texts; the model decides from them alone.

#include "contracts/ExchangeRecords.h"

#include <QMetaType>

/// A row's status light: grey "not connected", green "connected", red "error".
enum class LinkState : int {
    NotConnected = 0,
    Connected = 1,
    Error = 2,
};

Q_DECLARE_METATYPE(LinkState)

/// A station's answer flags (IC_Got, IC_Izl, IC_NM, IC_AO) as bits 0..3 of a mask; a set bit is
/// the flag's good state.
namespace stationmask {

enum Flag { Got = 0, Izl = 1, NM = 2, AO = 3 };
constexpr int kFlagCount = 4;

/// A station that has just connected and not answered yet.
constexpr int kNewStation = 12;
/// The station has gone: none of its flags is known.
constexpr int kDisconnected = -1;

/// IC_Got + 2 IC_Izl + 4 (IC_NM is 0) + 8 (IC_AO is 0).
constexpr int of(const C1_IC::IC &ic)
{
    return (ic.IC_Got ? 1 : 0) + 2 * (ic.IC_Izl ? 1 : 0) + 4 * (ic.IC_NM == 0 ? 1 : 0) + 8 * (ic.IC_AO == 0 ? 1 : 0);
}

/// The flag is in its good state (a green light).
constexpr bool isGood(int mask, Flag flag)
{
    return mask != kDisconnected && (mask & (1 << flag)) != 0;
}

/// The flag reports a fault (IC_NM or IC_AO not in its good state; red). A gone station reports none.
constexpr bool isFault(int mask, Flag flag)
{
    return mask != kDisconnected && (flag == NM || flag == AO) && (mask & (1 << flag)) == 0;
}

} // namespace stationmask
