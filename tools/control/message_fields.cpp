#include "control/message_fields.h"

#include "common/lines.h"

#include "control/check_findings.h"
#include "control/newsgroup_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace quillmar::control {

namespace findings = check_findings;
using findings::fill;

static_assert(findings::says(findings::message_id_long, message_id_limit));

namespace {

bool is_atext(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Once the first and last characters are known not to be dots, "a..b" is the one dot error left,
// and the loop finds it by looking one character ahead.
bool is_dot_atom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // text[i + 1] stays in range because a dot cannot be the last character here.
        if (text[i] == '.' ? text[i + 1] == '.' : !is_atext(text[i])) return false;
    }
    return true;
}

// A domain literal as a Message-ID may have it: "[" printable ASCII other
// than "[", "]" and "\" "]".
bool is_domain_literal(std::string_view text) {
    // The size test comes first so that a lone "[" or an empty text is refused before the brackets
    // are cut off; "[]" passes.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    // Bytes from 0x80 up are refused whether char is signed (they are negative, so c <= ' ') or
    // unsigned (c >= 0x7f).
    for (char c : text.substr(1, text.size() - 2))
        if (c <= ' ' || c >= 0x7f || c == '[' || c == ']' || c == '\\') return false;
    return true;
}

// The position matters: read_date adds 1 to the index to get the month number, and format_date
// subtracts 1 to get back.
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first to match weekday::c_encoding(), which counts from Sunday as 0; both read_date
// and format_date index by it.
constexpr std::array<std::string_view, 7> weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The last year a Date may name: four digits.
constexpr int last_year = 9999;

// The value of `digits`, or last_year + 1 for any number past last_year (a
// year of ten digits would not fit an int).
int number(std::string_view digits) {
    // n is at most 9999 before each multiplication, so it cannot pass 99999: "99999999999" stops
    // at its fifth digit and gives 10000. Callers check all_digits first, since other characters
    // are not detected here.
    int n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
        if (n > last_year) return last_year + 1;
    }
    return n;
}

// The remainder keeps the result at two digits: 5 gives "05".
std::string two(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n % 100);
    return text;
}

}  // namespace

std::optional<std::string> message_id_problem(std::string_view id) {
    if (id.size() > message_id_limit)
        return fill(findings::message_id_long, {std::to_string(id.size())});
    if (id.size() < 2 || id.front() != '<' || id.back() != '>') return std::string(findings::message_id_not_enclosed);
    std::string_view inner = id.substr(1, id.size() - 2);
    const std::size_t at = inner.rfind('@');
    if (at == std::string_view::npos) return std::string(findings::message_id_no_at);
    if (!is_dot_atom(inner.substr(0, at))) return std::string(findings::message_id_left);
    std::string_view right = inner.substr(at + 1);
    if (!is_dot_atom(right) && !is_domain_literal(right)) return std::string(findings::message_id_right);
    return std::nullopt;
}

bool is_dot_atom_address(std::string_view address) {
    const std::size_t at = address.rfind('@');
    return at != std::string_view::npos && is_dot_atom(address.substr(0, at)) &&
           is_dot_atom(address.substr(at + 1));
}

namespace {

// Reads `date`: why it is not an RFC 5322 date-time, or nullopt and, when
// `when` is given, the moment it names there.
std::optional<std::string> read_date(std::string_view date, std::chrono::sys_seconds* when) {
    // A trailing comment, as in "+0000 (UTC)".
    if (date.ends_with(')')) {
        const std::size_t open = date.rfind('(');
        if (open != std::string_view::npos) date = date.substr(0, open);
    }
    std::vector<std::string_view> words = words_of(date, " \t");
    std::string_view named_day;
    if (!words.empty() && words.front().ends_with(',')) {
        named_day = words.front().substr(0, words.front().size() - 1);
        words.erase(words.begin());
    } else if (words.size() > 1 && words[1] == ",") {
        named_day = words.front();
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.size() != 5) return std::string(findings::date_not_date_time);
    const std::string_view day = words[0], month = words[1], year = words[2], time = words[3], zone = words[4];
    std::size_t m = 0;
    while (m < months.size() && months[m] != month) ++m;
    if (!all_digits(day) || day.size() > 2 || m == months.size() || !all_digits(year) || year.size() < 4)
        return std::string(findings::date_day_month_year);
    const bool with_seconds = time.size() == 8;
    if ((time.size() != 5 && !with_seconds) || !all_digits(time.substr(0, 2)) || time[2] != ':' ||
        !all_digits(time.substr(3, 2)) || (with_seconds && (time[5] != ':' || !all_digits(time.substr(6, 2)))))
        return std::string(findings::date_time_form);
    if (number(time.substr(0, 2)) > 23 || number(time.substr(3, 2)) > 59 ||
        (with_seconds && number(time.substr(6, 2)) > 60))
        return std::string(findings::date_time_range);
    const bool numeric_zone = zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && all_digits(zone.substr(1)) &&
                              number(zone.substr(3, 2)) <= 59;
    if (!numeric_zone && zone != "GMT" && zone != "UT")
        return fill(findings::date_zone, {shown(zone)});

    if (number(year) > last_year) return std::string(findings::date_year_range);
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year(number(year)), std::chrono::month(static_cast<unsigned>(m + 1)),
                             std::chrono::day(static_cast<unsigned>(number(day)))};
    if (!ymd.ok()) return std::string(findings::date_no_such_day);
    if (!named_day.empty()) {
        const std::size_t named = static_cast<std::size_t>(
            std::find(weekdays.begin(), weekdays.end(), named_day) - weekdays.begin());
        if (named == weekdays.size()) return std::string(findings::date_weekday_form);
        const unsigned actual = std::chrono::weekday(sys_days(ymd)).c_encoding();
        if (named != actual)
            return fill(findings::date_weekday_wrong, {named_day, day, month, year, weekdays[actual]});
    }
    if (when) {
        const int sign = zone[0] == '-' ? -1 : 1;
        const minutes offset = numeric_zone ? sign * (hours(number(zone.substr(1, 2))) + minutes(number(zone.substr(3, 2))))
                                            : minutes(0);
        *when = sys_days(ymd) + hours(number(time.substr(0, 2))) + minutes(number(time.substr(3, 2))) +
                seconds(with_seconds ? number(time.substr(6, 2)) : 0) - offset;
    }
    return std::nullopt;
}

}  // namespace

// A null pointer asks for the verdict without the conversion.
std::optional<std::string> date_problem(std::string_view date) { return read_date(date, nullptr); }

std::optional<std::chrono::sys_seconds> date_time(std::string_view date) {
    // Has no value until read_date succeeds; it is returned just in that case, so a new success
    // path in read_date must set it too.
    std::chrono::sys_seconds when;
    if (read_date(date, &when)) return std::nullopt;
    return when;
}

std::optional<mailbox> read_mailbox(std::string_view text) {
    if (is_dot_atom_address(text)) return mailbox{std::string(text), std::string(text)};
    if (!text.ends_with('>')) return std::nullopt;
    const std::size_t open = text.rfind('<');
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view address = text.substr(open + 1, text.size() - open - 2);
    if (!is_dot_atom_address(address)) return std::nullopt;
    std::string_view name = text.substr(0, open);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    if (name.empty()) return mailbox{std::string(address), std::string(address)};
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return std::nullopt;
    // A quoted name stays as it is written when its quotes hold; any other
    // name is quoted when it holds one of RFC 5322's specials.
    const bool quoted_whole = name.size() >= 2 && name.front() == '"' && name.back() == '"' && [&] {
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            if (name[i] == '"') return false;
            if (name[i] == '\\' && ++i + 1 >= name.size()) return false; // it escapes the closing quote
        }
        return true;
    }();
    std::string shown;
    if (quoted_whole || name.find_first_of("()<>[]:;@\\,.\"") == std::string_view::npos) {
        shown = name;
    } else {
        shown = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\') shown += '\\';
            shown += c;
        }
        shown += '"';
    }
    return mailbox{shown + " <" + std::string(address) + ">", std::string(address)};
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Read as unsigned so that the range tests work where char is signed.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // Just the second byte needs a narrower range for some leads: E0 80 80 fails because 80 is
        // below A0, and ED A0 80 because A0 is above 9F.
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;  // no overlong form
            if (lead == 0xED) high = 0x9F; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
        } else {
            // Reached by stray continuation bytes (80 to BF), by C0 and C1, which could start
            // nothing but overlong forms, and by F5 and up.
            return false;
        }
        // Refuses a sequence cut off by the end of the text before its missing bytes are read.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::string format_date(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time of day is not negative; a cast
    // would round towards zero.
    const auto day = floor<days>(when);
    const year_month_day ymd{day};
    // Fractions of a second are dropped, not rounded: 9.45 s is written as 09.
    const hh_mm_ss time{floor<seconds>(when - day)};
    return std::string(weekdays[weekday(day).c_encoding()]) + ", " + two(unsigned(ymd.day())) + " " +
           std::string(months[unsigned(ymd.month()) - 1]) + " " + std::to_string(int(ymd.year())) + " " +
           two(time.hours().count()) + ":" + two(time.minutes().count()) + ":" + two(time.seconds().count()) +
           " +0000";
}

// Fields run from year to second, all but the year padded to two digits, so for four-digit years
// the text order is also the time order.
std::string serial_digits(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto day = floor<days>(when);
    const year_month_day ymd{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    return std::to_string(int(ymd.year())) + two(unsigned(ymd.month())) + two(unsigned(ymd.day())) +
           two(time.hours().count()) + two(time.minutes().count()) + two(time.seconds().count());
}

}  // namespace quillmar::control
