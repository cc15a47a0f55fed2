// Lists of names as the preprocessor spells them (#__VA_ARGS__ of the
// registry's tables), split at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zenti {

namespace detail {

// A list of names as the preprocessor spells it ("A, B, C"), each name
// ended by a NUL in a text of its own.
template <std::size_t Size, std::size_t Count>
struct name_list {
    std::array<char, Size + 1> text{};
    std::array<std::size_t, Count> starts{};
};

// How many names the list holds (none in an empty one).
constexpr std::size_t count_names(std::string_view listed) {
    if (listed.empty()) return 0;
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

}  // namespace zenti
