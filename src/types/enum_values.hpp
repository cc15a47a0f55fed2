// The member values of the enumeration classes, for native code.
// A member value is the member's position in declared order.
#pragma once

#include <cstdint>

namespace zenti {

enum class RunMode : uint8_t { Backtest, Simulation, Live };
enum class TradeKind : uint8_t { Spot, Future };
enum class TradeType : uint8_t { Limit, Market };
enum class TradeSide : uint8_t { Long, Short };
enum class OrderStatus : uint8_t { Created, Submitted, PartialFilled, Filled, Canceled, Rejected };
enum class CandleInterval : uint8_t { Min1, Min5, Min15, Hour1, Day1 };
enum class EventType : uint8_t {
    Initialize, Start, Stop, Daily, Hourly, Minutely, Secondly, Tick,
    QuoteChange, AccountChange, PositionChange, OrderChange,
};

// Number of members of each class.
template <class E> inline constexpr uint8_t member_count = 0;
template <> inline constexpr uint8_t member_count<RunMode> = 3;
template <> inline constexpr uint8_t member_count<TradeKind> = 2;
template <> inline constexpr uint8_t member_count<TradeType> = 2;
template <> inline constexpr uint8_t member_count<TradeSide> = 2;
template <> inline constexpr uint8_t member_count<OrderStatus> = 6;
template <> inline constexpr uint8_t member_count<CandleInterval> = 5;
template <> inline constexpr uint8_t member_count<EventType> = 12;

static_assert(static_cast<int>(EventType::OrderChange) + 1 == member_count<EventType>);
static_assert(static_cast<int>(OrderStatus::Rejected) + 1 == member_count<OrderStatus>);
static_assert(static_cast<int>(CandleInterval::Day1) + 1 == member_count<CandleInterval>);

}  // namespace zenti
