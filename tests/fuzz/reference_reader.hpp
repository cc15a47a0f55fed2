// A deliberately plain reader of the same accepted form, written apart from
// the module's reader and its calendar: the tests and the fuzzer hold the
// two against each other.
#pragma once

#include "core/rfc3339.hpp"

#include <string>

namespace reference {

using zenti::UtcFields;
using zenti::rfc3339::read_error;

// The value counts only when error is none; every failure is returned with an empty one.
struct result {
    read_error error;
    UtcFields value;
};

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The month must already be known to lie in 1 to 12, since it indexes the table unchecked.
inline int month_length(long year, long month) {
    const bool leap_year = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int lengths[] = {31, leap_year ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1];
}

// The whole text as a std::string, examined by index.
inline result read(const std::string& s) {
    size_t i = 0;
    // Too few characters left is reported before any of them is looked at, so "20x" for a
    // four-digit field is premature_end, not invalid_characters. The position moves only on
    // success and never passes the end, which keeps the unsigned subtraction from wrapping.
    auto number = [&](size_t n, long& out) -> read_error {
        if (s.size() - i < n) return read_error::premature_end;
        out = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!digit(s[i + k])) return read_error::invalid_characters;
            out = out * 10 + (s[i + k] - '0');
        }
        i += n;
        return read_error::none;
    };
    auto literal = [&](char c) -> read_error {
        if (i >= s.size()) return read_error::premature_end;
        if (s[i] != c) return read_error::invalid_characters;
        ++i;
        return read_error::none;
    };
    // The fixed part as a list of steps: a number (width, range), a literal,
    // or the date-time separator.
    struct step {
        char kind;  // 'n', 'l' or 's'
        size_t width;
        long lo, hi;
        char literal;
    };
    // The day is held only to 31 here, as its real limit needs year and month together. Second 60
    // is accepted in any minute.
    const step steps[] = {{'n', 4, 0, 9999, 0}, {'l', 0, 0, 0, '-'}, {'n', 2, 1, 12, 0}, {'l', 0, 0, 0, '-'},
                          {'n', 2, 1, 31, 0},   {'s', 0, 0, 0, 0},   {'n', 2, 0, 23, 0}, {'l', 0, 0, 0, ':'},
                          {'n', 2, 0, 59, 0},   {'l', 0, 0, 0, ':'}, {'n', 2, 0, 60, 0}};
    long fields[6];
    size_t field = 0;
    for (const step& st : steps) {
        read_error e = read_error::none;
        if (st.kind == 'n') {
            e = number(st.width, fields[field]);
            // The range is judged as soon as a field is read, so month 13 is reported ahead of a
            // bad character further on.
            if (e == read_error::none && (fields[field] < st.lo || fields[field] > st.hi)) e = read_error::out_of_range;
            ++field;
        } else if (st.kind == 'l') {
            e = literal(st.literal);
        } else if (i >= s.size()) {
            e = read_error::premature_end;
        } else if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') {
            e = read_error::invalid_characters;
        } else {
            ++i;
        }
        if (e != read_error::none) return {e, {}};
    }
    long year = fields[0], month = fields[1], day = fields[2];
    const long hour = fields[3], minute = fields[4], second = fields[5];
    long nanos = 0, off_h = 0, off_m = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (i >= s.size()) return {read_error::premature_end, {}};
        if (!digit(s[i])) return {read_error::invalid_characters, {}};
        std::string digits;
        while (i < s.size() && digit(s[i])) digits += s[i++];
        // Padding and cutting to nine digits gives nanoseconds: "5" becomes 500000000, and a tenth
        // digit is dropped without rounding. It also bounds what stol has to hold.
        digits = (digits + "000000000").substr(0, 9);
        nanos = std::stol(digits);
    }
    long offset = 0;  // minutes
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else {
        if (i >= s.size()) return {read_error::premature_end, {}};
        int sign;
        // The third form of sign is the three-byte UTF-8 minus, U+2212; a cut-short one does not
        // match.
        if (s[i] == '+') sign = 1, i += 1;
        else if (s[i] == '-') sign = -1, i += 1;
        else if (s.compare(i, 3, "\xE2\x88\x92") == 0) sign = -1, i += 3;
        else return {read_error::invalid_characters, {}};
        read_error e = number(2, off_h);
        if (e == read_error::none) e = literal(':');
        if (e != read_error::none) return {e, {}};
        if (s.size() - i < 2) return {read_error::premature_end, {}};
        if (!digit(s[i]) || !digit(s[i + 1])) return {read_error::invalid_characters, {}};
        off_m = (s[i] - '0') * 10 + (s[i + 1] - '0');
        if (off_m >= 60) return {read_error::out_of_range, {}};
        i += 2;
        offset = sign * (off_h * 60 + off_m);
        // This is also the only limit on the offset's hours: 24:00 makes 1440 and fails.
        if (offset > 1439 || offset < -1439) return {read_error::out_of_range, {}};
    }
    if (i != s.size()) return {read_error::trailing_input, {}};
    // Checked on the local date, before the offset can move it, and after trailing input, which
    // therefore wins when both are wrong.
    if (day > month_length(year, month)) return {read_error::out_of_range, {}};
    // The minute of the day in UTC, and a step of the date by hand where the
    // offset moves it into the day before or after.
    long at = hour * 60 + minute - offset;
    if (at < 0) {
        at += 1440;
        if (--day == 0) {
            // Month and year must step back first, because the new day is the length of the month
            // arrived at.
            if (--month == 0) month = 12, --year;
            day = month_length(year, month);
        }
    } else if (at >= 1440) {
        at -= 1440;
        if (++day > month_length(year, month)) {
            day = 1;
            if (++month == 13) month = 1, ++year;
        }
    }
    // Nanoseconds are split, 123456789 into nano 789 and micro 123456. Second 60 is passed on as
    // it is.
    return {read_error::none,
            {int32_t(year), uint8_t(month), uint8_t(day), uint8_t(at / 60), uint8_t(at % 60), uint8_t(second),
             uint16_t(nanos % 1000), uint32_t(nanos / 1000)}};
}

}  // namespace reference
