// The enumeration classes, each declared once: its name and its members in
// declared order. A member's value is its position. The native enum types,
// the member counts and names, the Python classes and their repr texts are
// all derived from this list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#define ZENTI_ENUMERATIONS(CLASS)                                                   \
    CLASS(RunMode, Backtest, Simulation, Live)                                      \
    CLASS(TradeKind, Spot, Future)                                                  \
    CLASS(TradeType, Limit, Market)                                                 \
    CLASS(TradeSide, Long, Short)                                                   \
    CLASS(OrderStatus, Created, Submitted, PartialFilled, Filled, Canceled, Rejected) \
    CLASS(CandleInterval, Min1, Min5, Min15, Hour1, Day1)                           \
    CLASS(EventType, Initialize, Start, Stop, Daily, Hourly, Minutely, Secondly, Tick, QuoteChange, AccountChange, \
          PositionChange, OrderChange)

namespace zenti {

// The member values, for native code.
#define ZENTI_DECLARE_ENUM(NAME, ...) enum class NAME : uint8_t { __VA_ARGS__ };
ZENTI_ENUMERATIONS(ZENTI_DECLARE_ENUM)
#undef ZENTI_DECLARE_ENUM

namespace detail {

// A list of names as the preprocessor spells it ("A, B, C"), each name
// ended by a NUL in a text of its own.
template <std::size_t Size, std::size_t Count>
struct name_list {
    std::array<char, Size + 1> text{};
    std::array<std::size_t, Count> starts{};
};

constexpr std::size_t count_names(std::string_view listed) {
    std::size_t n = 1;
    for (char c : listed) n += c == ',';
    return n;
}

template <std::size_t Size, std::size_t Count>
constexpr name_list<Size, Count> split_names(std::string_view listed) {
    name_list<Size, Count> out;
    std::size_t k = 0;
    bool at_start = true;
    for (std::size_t i = 0; i < Size; ++i) {
        const char c = listed[i];
        const bool separator = c == ',' || c == ' ';
        out.text[i] = separator ? '\0' : c;
        if (separator) {
            at_start = at_start || c == ',';
        } else if (at_start) {
            out.starts[k++] = i;
            at_start = false;
        }
    }
    return out;
}

template <std::size_t Count, class List>
constexpr std::array<const char*, Count> names_in(const List& list) {
    std::array<const char*, Count> names{};
    for (std::size_t i = 0; i < Count; ++i) names[i] = list.text.data() + list.starts[i];
    return names;
}

}  // namespace detail

// What is declared of enumeration E.
template <class E>
struct enumeration;

#define ZENTI_DESCRIBE_ENUM(NAME, ...)                                                                  \
    template <>                                                                                         \
    struct enumeration<NAME> {                                                                          \
        static constexpr std::string_view name = #NAME;                                                 \
        static constexpr std::string_view listed = #__VA_ARGS__;                                        \
        static constexpr std::size_t count = detail::count_names(listed);                               \
        static constexpr auto list = detail::split_names<listed.size(), count>(listed);                 \
        static constexpr auto names = detail::names_in<count>(list);                                    \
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
