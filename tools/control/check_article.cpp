#include "control/check_article.h"
#include "control/group_list.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "article/reading_refusals.h"
#include "article/server_reading.h"
#include "common/ascii.h"
#include "common/lines.h"
#include "article/signed_header_set.h"
#include "control/check_findings.h"
#include "control/message_fields.h"

namespace quillmar::control {

namespace findings = check_findings;
using findings::fill;

static_assert(findings::says(findings::body_line_unsignable, gpg_text_line_limit));
static_assert(findings::says(findings::header_line_long, message_line_limit) &&
              findings::says(findings::body_line_long, message_line_limit));

namespace {

// Header fields that may occur once at most.
constexpr std::array<std::string_view, 24> once_only = {
    "Approved", "Archive", "Control", "Date", "Distribution", "Expires", "Followup-To", "From",
    "Injection-Date", "Injection-Info", "Keywords", "Lines", "Message-ID", "Newsgroups", "Organization",
    "Path", "References", "Reply-To", "Sender", "Subject", "Summary", "Supersedes", "User-Agent", "Xref"};

// The header fields every article we sign carries; every article carries
// the first five.
constexpr std::array<std::string_view, 6> required = {"Date", "From", "Message-ID", "Newsgroups", "Subject",
                                                      "Sender"};

// The value on one line: each line end with the blanks around it becomes
// one space, and the blanks at either end are dropped.
std::string unfolded(std::string_view value) {
    // A run of blanks is only remembered here and written when the next other character comes, so
    // blanks at the end are never written. Runs inside a line shrink to one space too: " a\r\n\tb
    // c " gives "a b c".
    std::string one;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        // While nothing has been written yet, the remembered blank is dropped, which removes the
        // blanks at the start.
        if (blank && !one.empty()) one += ' ';
        blank = false;
        one += c;
    }
    return one;
}

// How far a Date may stray from the clock: news servers refuse an article
// dated more than a day ahead, and drop one older than the days their
// history keeps (INN keeps 10 by default); some keep fewer.
constexpr auto date_ahead_limit = std::chrono::hours(24);
constexpr auto date_age_limit = std::chrono::days(10);
constexpr auto date_age_warning = std::chrono::days(3);
static_assert(findings::says(findings::date_ahead, date_ahead_limit.count()) &&
              findings::says(findings::date_too_old, date_age_limit.count()) &&
              findings::says(findings::date_old, date_age_warning.count()));

class checker {
public:
    checker(std::string_view text, std::chrono::system_clock::time_point now, article_kind kind)
        : text_(text), now_(now), kind_(kind), reading_(read_as_server(text)),
          signed_(make_signed_header_set().names()) {}

    // Meant to be called once for each checker: it moves the findings out at the end, and the
    // Newsgroups names it gathered would be gathered a second time.
    std::vector<finding> run() {
        // What stops quillmar from signing: the same words as quillmar's.
        for (const reading_refusal& r : signing_refusals(text_, reading_, signed_)) error(r.line, r.message);
        // A control article is signed, or is to be: a folded signed header
        // is refused by quillmar and by quillmar-verify alike.
        if (kind_ != article_kind::general)
            for (const reading_refusal& r : folded_signed_headers(reading_, signed_)) error(r.line, r.message);
        check_lines();
        check_fields();
        if (kind_ != article_kind::general) check_control();
        // The sort must be stable: findings on the same line keep the order in which the passes
        // added them, so a signing refusal stands before what the later checks say of that line.
        std::stable_sort(found_.begin(), found_.end(),
                         [](const finding& a, const finding& b) { return a.line < b.line; });
        return std::move(found_);
    }

private:
    void error(std::size_t line, std::string text) { found_.push_back({line, problem::level::error, std::move(text)}); }
    void warning(std::size_t line, std::string text) {
        found_.push_back({line, problem::level::warning, std::move(text)});
    }
    void note(std::size_t line, std::string text) { found_.push_back({line, problem::level::note, std::move(text)}); }
    // A finding that has nothing filled in.
    void error(std::size_t line, std::string_view text) { error(line, std::string(text)); }
    void warning(std::size_t line, std::string_view text) { warning(line, std::string(text)); }
    void add(std::size_t line, std::vector<problem> problems) {
        for (problem& p : problems) found_.push_back({line, p.severity, std::move(p.text)});
    }

    // Gives the first field of that name, or null when there is none; repeats are the business of
    // check_fields. The pointer outlives the vector of matches, so it has to point into reading_,
    // which is not changed after construction.
    const header_field* field(std::string_view name) const {
        const std::vector<const header_field*> found = fields_named(reading_, name);
        return found.empty() ? nullptr : found.front();
    }

    // A line without a colon has no real name and so never counts as signed, whatever its text.
    bool is_signed(const header_field& f) const {
        return f.has_colon && std::any_of(signed_.begin(), signed_.end(),
                                          [&](const std::string& name) { return same_field_name(f.name, name); });
    }

    // The line number of the body's line `index` (from 0).
    std::size_t body_line(std::size_t index) const { return reading_.body_line + index; }

    // Bytes and lengths, every line of the article. A carriage return or a
    // NUL in the headers, and a carriage return in the body, are refusals
    // of the signing already.
    void check_lines() {
        std::size_t pos = 0, number = 0;
        for (std::string_view line; !(line = next_line(text_, pos)).empty();) {
            ++number;
            const bool in_body = reading_.end_line != 0 && number >= reading_.body_line;
            const std::string_view content = without_line_end(line);
            if (in_body && content.find('\0') != std::string_view::npos) error(number, findings::nul_byte);
            if (in_body && content.size() > gpg_text_line_limit)
                error(number, fill(findings::body_line_unsignable, {std::to_string(content.size())}));
            else if (content.size() > message_line_limit)
                in_body ? warning(number, fill(findings::body_line_long, {std::to_string(content.size())}))
                        : error(number, fill(findings::header_line_long, {std::to_string(content.size())}));
        }
        if (reading_.end_line == 0)
            error(std::max<std::size_t>(number, 1), findings::no_header_end);
        else if (!missing_line_end(reading_.body).empty())
            warning(number, findings::body_without_line_end);
        check_utf8();
    }

    // Bytes that are not UTF-8, where a reader would have to guess the
    // character set: in a header, or in a body whose Content-Type names
    // none. The first such line of each.
    void check_utf8() {
        for (const header_field& f : reading_.fields)
            if (!is_utf8(f.text)) {
                warning(f.line, findings::header_not_utf8);
                break;
            }
        const header_field* type = field("Content-Type");
        if (type && unfolded(type->value).find("charset=") != std::string::npos) return;
        std::size_t pos = 0, index = 0;
        for (std::string_view line; !(line = next_line(reading_.body, pos)).empty(); ++index)
            if (!is_utf8(line)) {
                warning(body_line(index), findings::body_not_utf8);
                return;
            }
    }

    void check_fields() {
        std::unordered_map<std::string, const header_field*> first;
        for (const header_field& f : reading_.fields) {
            if (!f.has_colon) {
                error(f.line, findings::no_colon);
                continue;
            }
            const bool signed_field = is_signed(f);
            // A name with a byte beyond printable ASCII is a refusal of the signing already.
            if (!signed_field && unprintable_in_name(f.name) == std::string_view::npos &&
                (f.name.empty() || std::any_of(f.name.begin(), f.name.end(),
                                               [](char c) { return c <= ' ' || c >= 0x7f; }))) {
                error(f.line, fill(findings::not_a_field_name, {shown(f.name)}));
                continue;
            }
            const std::string value = unfolded(f.value);
            if (!signed_field) {
                if (value.empty())
                    error(f.line, fill(findings::empty_header, {f.name}));
                else if (f.text[f.name.size() + 1] != ' ' && !written_by_quillmar(f))
                    error(f.line, fill(findings::no_space_after_colon, {f.name}));
            }
            if (f.lines > 1) check_folded_lines(f);

            std::string lower;
            for (char c : f.name) lower += ascii_lower(c);
            auto once = std::find_if(once_only.begin(), once_only.end(),
                                     [&](std::string_view n) { return equal_ignoring_case(n, f.name); });
            const bool refused_twice = std::find_if(acted_on_unsigned.begin(), acted_on_unsigned.end(), [&](const std::string& n) {
                                           return same_field_name(f.name, n);
                                       }) != acted_on_unsigned.end();
            if (once != once_only.end() && !signed_field && !refused_twice) {
                auto [seen, fresh] = first.emplace(lower, &f);
                if (!fresh)
                    error(f.line, fill(findings::second_header,
                                       {*once, f.name, std::to_string(seen->second->line)}));
            }
            if (equal_ignoring_case(f.name, "X-PGP-Sig") && kind_ == article_kind::control_to_sign)
                note(f.line, std::string(findings::already_signed));
            if (value.empty()) continue;
            if (equal_ignoring_case(f.name, "Message-ID")) {
                if (auto p = message_id_problem(value)) error(f.line, *p);
            } else if (equal_ignoring_case(f.name, "Date")) {
                if (auto p = date_problem(value))
                    error(f.line, *p);
                else
                    check_date_age(f.line, *date_time(value));
            } else if (equal_ignoring_case(f.name, "Newsgroups")) {
                check_newsgroups(f, value);
            }
        }
        for (std::string_view name : required)
            if (!field(name) && (kind_ != article_kind::general || name != "Sender"))
                error(1, fill(findings::no_header, {name}));
        if (kind_ == article_kind::signed_control && !field("X-PGP-Sig")) error(1, findings::not_signed);
    }

    // X-Info as quillmar writes it: a tab after the colon.
    static bool written_by_quillmar(const header_field& f) {
        return equal_ignoring_case(f.name, "X-Info") && f.text[f.name.size() + 1] == '\t';
    }

    void check_date_age(std::size_t line, std::chrono::sys_seconds date) {
        using namespace std::chrono;
        const auto now = floor<seconds>(now_);
        const std::string clock = format_date(now);
        if (date > now + date_ahead_limit)
            error(line, fill(findings::date_ahead, {clock}));
        else if (date < now - date_age_limit)
            error(line, fill(findings::date_too_old, {clock}));
        else if (date < now - date_age_warning)
            warning(line, fill(findings::date_old, {clock}));
    }

    void check_folded_lines(const header_field& f) {
        std::size_t pos = 0, number = f.line;
        for (std::string_view line; !(line = next_line(f.text, pos)).empty(); ++number)
            if (number > f.line && without_line_end(line).find_first_not_of(" \t") == std::string_view::npos)
                error(number, fill(findings::blank_folded_line, {f.name}));
    }

    void check_newsgroups(const header_field& f, const std::string& value) {
        for (std::string_view name : newsgroups_names(value)) {
            if (name.empty())
                error(f.line, findings::empty_group);
            else
                add(f.line, group_name_problems(name));
            newsgroups_.emplace_back(name);
        }
    }

    void check_control() {
        const header_field* control = field("Control");
        if (!control) {
            error(1, findings::no_control);
            return;
        }
        // A byte beyond printable ASCII and the tab is a refusal of the signing already.
        if (unprintable_in_control(control->value) != std::string_view::npos) return;
        const std::string value = unfolded(control->value);
        const std::vector<std::string_view> words = words_of(value);
        if (words.empty()) return; // reported as an empty header
        const std::size_t line = control->line;
        const std::string_view verb = words[0];
        if (verb != "newgroup" && verb != "rmgroup" && verb != "checkgroups") {
            warning(line, fill(findings::verb_not_checked, {shown(verb)}));
            return;
        }
        if (!field("Approved"))
            error(line, fill(findings::no_approved, {verb}));
        const std::vector<std::string_view> args(words.begin() + 1, words.end());
        if (verb == "checkgroups") {
            check_checkgroups(line, args);
            return;
        }
        const bool newgroup = verb == "newgroup";
        if (args.empty() || args.size() > (newgroup ? 2u : 1u)) {
            error(line, newgroup ? findings::newgroup_arguments : findings::rmgroup_arguments);
            if (args.empty()) return;
        }
        const std::string_view group = args[0];
        add(line, group_name_problems(group));
        const bool moderated = args.size() > 1 && args[1] == "moderated";
        if (newgroup && args.size() == 2 && !moderated)
            error(line, fill(findings::newgroup_flag, {shown(args[1])}));
        if (field("Newsgroups") && std::find(newsgroups_.begin(), newsgroups_.end(), group) == newsgroups_.end())
            warning(field("Newsgroups")->line, fill(findings::group_not_in_newsgroups, {shown(group), verb}));
        if (newgroup) check_newgroup_body(line, group, moderated);
    }

    void check_newgroup_body(std::size_t control_line, std::string_view group, bool moderated) {
        if (const header_field* type = field("Content-Type");
            type && unfolded(type->value).size() >= 9 &&
            equal_ignoring_case(unfolded(type->value).substr(0, 9), "multipart")) {
            warning(type->line, findings::mime_body);
            return;
        }
        constexpr std::string_view tag = "For your newsgroups file:";
        std::size_t pos = 0, index = 0;
        std::optional<std::size_t> tag_line;
        for (std::string_view line; !(line = next_line(reading_.body, pos)).empty(); ++index) {
            const std::string_view content = without_line_end(line);
            if (!tag_line) {
                if (content == tag) tag_line = body_line(index);
                continue;
            }
            if (content.empty()) continue;
            std::vector<problem> problems;
            const newsgroups_line read = read_newsgroups_line(content, problems);
            const std::size_t number = body_line(index);
            add(number, std::move(problems));
            if (read.name != group) {
                error(number, fill(findings::other_group, {shown(read.name), shown(group)}));
            } else if (read.moderated != moderated) {
                error(number, moderated ? findings::moderated_unmarked : findings::marked_unmoderated);
            }
            return;
        }
        if (tag_line)
            error(*tag_line, findings::no_newsgroups_line);
        else
            error(control_line, findings::no_newsgroups_tag);
    }

    void check_checkgroups(std::size_t line, const std::vector<std::string_view>& args) {
        std::vector<std::string_view> scope;
        bool serial = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string_view word = args[i];
            if (word.starts_with('#')) {
                const std::string_view digits = word.substr(1);
                if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    error(line, fill(findings::serial_not_digits, {shown(word)}));
                else if (i + 1 != args.size())
                    error(line, fill(findings::serial_not_last, {shown(word)}));
                serial = true;
                continue;
            }
            const bool exclusion = word.starts_with('!');
            const std::string_view name = exclusion ? word.substr(1) : word;
            add(line, group_name_problems(name, "scope word"));
            if (!exclusion) scope.push_back(name);
        }
        if (!serial)
            warning(line, findings::no_serial);

        group_list_reader list(std::move(scope));
        std::size_t pos = 0, index = 0;
        for (std::string_view body_text; !(body_text = next_line(reading_.body, pos)).empty(); ++index) {
            const std::string_view content = without_line_end(body_text);
            const std::size_t number = body_line(index);
            if (content.empty())
                error(number, findings::empty_list_line);
            else
                list.read(content, number, found_);
        }
    }

    std::string_view text_;
    std::chrono::system_clock::time_point now_;
    article_kind kind_;
    // Its fields and body are views into the article's text, so the caller's text has to stay
    // alive until run has returned.
    server_reading reading_;
    std::vector<std::string> signed_;
    // The names from Newsgroups, filled by check_fields and read by check_control.
    std::vector<std::string> newsgroups_;
    std::vector<finding> found_;
};

}  // namespace

// The checker lives only for this statement. The findings own their texts, so they stay valid
// after the article's text is gone.
std::vector<finding> check_article(std::string_view text, std::chrono::system_clock::time_point now,
                                   article_kind kind) {
    return checker(text, now, kind).run();
}

std::string finding_text(const finding& f) {
    // There is no default case, so a compiler can warn when a new level is not handled here; the
    // return after the switch covers a value outside the three levels.
    switch (f.severity) {
    case problem::level::error: return "error: " + f.text;
    case problem::level::warning: return "warning: " + f.text;
    case problem::level::note: return "note: " + f.text;
    }
    return f.text;
}

// Puts the place before the text, as in "post.txt:3: error: NUL byte". The result is one line
// without a line feed at its end.
std::string finding_line(std::string_view file, const finding& f) {
    return std::string(file) + ":" + std::to_string(f.line) + ": " + finding_text(f);
}

// Warnings and notes do not count, so an article may have findings and still pass; an empty list
// gives false.
bool has_error(const std::vector<finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const finding& f) { return f.severity == problem::level::error; });
}

}  // namespace quillmar::control
