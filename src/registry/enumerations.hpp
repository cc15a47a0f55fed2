// The enumeration classes, each declared once: its name, its docstring and
// its members in declared order. A member's value is its position. The native enum types,
// the member counts and names, the Python classes and their repr texts are
// all derived from this list.
#pragma once

#include "registry/names.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#define ZENTI_ENUMERATIONS(CLASS)                                                                                      \
    CLASS(RunMode, "运行模式", Backtest, Simulation, Live)                                                             \
    CLASS(TradeKind, "交易品种", Spot, Future)                                                                         \
    CLASS(TradeType, "交易类型", Limit, Market)                                                                        \
    CLASS(TradeSide, "交易方向", Long, Short)                                                                          \
    CLASS(OrderStatus, "订单状态", Created, Submitted, PartialFilled, Filled, Canceled, Rejected)                      \
    CLASS(CandleInterval, "K线周期", Min1, Min5, Min15, Hour1, Day1)                                                   \
    CLASS(EventType, "事件类型", Initialize, Start, Stop, Daily, Hourly, Minutely, Secondly, Tick, QuoteChange,        \
          AccountChange, PositionChange, OrderChange)

namespace zenti {

// The member values, for native code.
#define ZENTI_DECLARE_ENUM(NAME, DOC, ...) enum class NAME : uint8_t { __VA_ARGS__ };
ZENTI_ENUMERATIONS(ZENTI_DECLARE_ENUM)
#undef ZENTI_DECLARE_ENUM

// What is declared of enumeration E.
template <class E>
struct enumeration;

#define ZENTI_DESCRIBE_ENUM(NAME, DOC, ...)                                                                            \
    template <>                                                                                                        \
    struct enumeration<NAME> {                                                                                         \
        static constexpr std::string_view name = #NAME;                                                                \
        static constexpr const char* doc = DOC;                                                                        \
        static constexpr std::string_view listed = #__VA_ARGS__;                                                       \
        static constexpr std::size_t count = detail::count_names(listed);                                              \
        static constexpr auto list = detail::split_names<listed.size(), count>(listed);                                \
        static constexpr auto names = detail::names_in<count>(list);                                                   \
    };
ZENTI_ENUMERATIONS(ZENTI_DESCRIBE_ENUM)
#undef ZENTI_DESCRIBE_ENUM

// Number of members of each class.
template <class E>
inline constexpr uint8_t member_count = static_cast<uint8_t>(enumeration<E>::count);

namespace detail {

constexpr std::size_t most_of(std::initializer_list<std::size_t> counts) {
    std::size_t most = 0;
    for (std::size_t n : counts) most = n > most ? n : most;
    return most;
}
}  // namespace detail

// The members' names, in declared order, as NUL-terminated texts.
template <class E>
constexpr const auto& member_names() noexcept {
    return enumeration<E>::names;
}

// The most members any class has.
#define ZENTI_COUNT(NAME, ...) enumeration<NAME>::count,
inline constexpr std::size_t most_members = detail::most_of({ZENTI_ENUMERATIONS(ZENTI_COUNT)});
#undef ZENTI_COUNT

static_assert(member_count<RunMode> == 3 && member_count<EventType> == 12);
static_assert(static_cast<int>(EventType::OrderChange) + 1 == member_count<EventType>);
static_assert(std::string_view(member_names<OrderStatus>()[2]) == "PartialFilled");
static_assert(std::string_view(member_names<EventType>()[11]) == "OrderChange");

}  // namespace zenti
