// The module's functions, each declared once: its name, its docstring and
// its parameters in order (every one required, by position or by keyword).
// The registration, the signature-line docstring (and so
// __text_signature__), the argument parser's names and the entry points'
// declarations all derive from this list; the helpers define the entries.
#pragma once

#include "call/args.hpp"
#include "registry/names.hpp"

#include <cstddef>
#include <string_view>
#include <type_traits>

#define ZENTI_FUNCTIONS(FUNCTION)                                                                                      \
    FUNCTION(safe_float, "安全浮点数", value, decimals)                                                                \
    FUNCTION(truncate_to_day, "截断日期到天", date)                                                                    \
    FUNCTION(str_to_date, "字符串转日期", s)                                                                           \
    FUNCTION(date_to_str, "日期转字符串", d)                                                                           \
    FUNCTION(ms_to_date, "时间戳转日期", ts)                                                                           \
    FUNCTION(now_date, "获取当前时间")                                                                                 \
    FUNCTION(now_ms, "获取当前时间戳")

namespace zenti {

// The two calling conventions: with parameters, fast calls with keywords;
// without, no arguments at all.
using fastcall_entry = PyObject*(PyObject*, PyObject* const*, Py_ssize_t, PyObject*) noexcept;
using noargs_entry = PyObject*(PyObject*, PyObject*) noexcept;

template <std::size_t Count>
using entry_of = std::conditional_t<Count == 0, noargs_entry, fastcall_entry>;
template <std::size_t Count>
inline constexpr int flags_of = Count == 0 ? METH_NOARGS : METH_FASTCALL | METH_KEYWORDS;

// For each function NAME, in namespace fn::NAME: `params` (its parameter
// names), `sig` (what the argument parser takes), `doc` (the signature-line
// docstring) and `call`, the entry point the interpreter calls.
#define ZENTI_DECLARE_FUNCTION(NAME, DOC, ...)                                                                         \
    namespace fn::NAME {                                                                                               \
    inline constexpr std::string_view listed = #__VA_ARGS__;                                                           \
    inline constexpr std::size_t count = detail::count_names(listed);                                                  \
    inline constexpr auto list = detail::split_names<listed.size(), count>(listed);                                    \
    inline constexpr auto params = detail::names_in<count>(list);                                                      \
    inline const signature<count> sig{params, #NAME "()"};                                                             \
    inline constexpr const char* doc = #NAME "(" #__VA_ARGS__ ")\n--\n\n" DOC;                                         \
    entry_of<count> call;                                                                                              \
    }
// NOLINTNEXTLINE(readability-redundant-string-init): a function without parameters lists none
ZENTI_FUNCTIONS(ZENTI_DECLARE_FUNCTION)
#undef ZENTI_DECLARE_FUNCTION

static_assert(std::string_view(fn::safe_float::doc) == "safe_float(value, decimals)\n--\n\n安全浮点数");
static_assert(std::string_view(fn::now_ms::doc) == "now_ms()\n--\n\n获取当前时间戳");
static_assert(std::string_view(fn::safe_float::params[1]) == "decimals" && fn::now_date::count == 0);

}  // namespace zenti
