#include "article/reading_refusals.h"

#include <algorithm>

#include "article/read_article.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/shown_text.h"

namespace quillmar {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A refusal's words: `message` filled with `values`, without the full stop
// quillmar puts after it.
std::string words(std::string_view message, std::initializer_list<std::string_view> values) {
    std::string text = messages::fill(message, values);
    text.pop_back();
    return text;
}

// "3", "3 and 7", "3, 5 and 7".
std::string line_list(const std::vector<const header_field*>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) text += i + 1 == fields.size() ? " and " : ", ";
        text += std::to_string(fields[i]->line);
    }
    return text;
}

// A refusal for each of `names` that stands more than once, at its first
// copy, worded by `message` (NAME, the lines); the fix keeps one, `why`.
void refuse_repeated(std::vector<reading_refusal>& refusals, const server_reading& reading,
                     const std::vector<std::string>& names, std::string_view message, std::string_view why) {
    for (const std::string& name : names) {
        const std::vector<const header_field*> found = fields_named(reading, name);
        if (found.size() < 2) continue;
        refusals.push_back({found[0]->line, words(message, {ascii_or_hex(name), line_list(found)}),
                            "keep one " + name + std::string(why)});
    }
}

// The message for `field`, found for the signed name `name`, when it is not
// written as "Name: value"; empty when it is.
std::string_view form_problem(const header_field& field, std::string_view name) {
    const std::string_view written = field.name;
    if (written.size() > name.size()) return messages::header_blanks_before_colon;
    if (written != name) return messages::header_written_otherwise;
    const std::string_view after = without_line_end(field.text).substr(written.size() + 1);
    if (after.find_first_not_of(" \t") == std::string_view::npos) return messages::header_empty_value;
    if (after.front() == '\t') return messages::header_tab_after_colon;
    if (after.front() != ' ') return messages::header_no_space_after_colon;
    if (is_blank(after[1])) return messages::header_blanks_after_colon;
    if (is_blank(field.value.back())) return messages::header_blank_at_end;
    return {};
}

// The offset in `text` of the first carriage return that is not followed by
// a line feed, or npos.
std::size_t lone_carriage_return(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return at;
    return std::string_view::npos;
}

// The 1-based line of `offset` in `text`, whose first line is `first`.
std::size_t line_at(std::string_view text, std::size_t offset, std::size_t first) {
    return first + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// A field's name as a message shows it: up to its first byte that is not
// printable ASCII (the carriage return or the NUL refused, a tab, a byte of
// another character set), so that the line stays one line of plain text;
// "(no name)" when nothing comes before it.
std::string_view shown_name(const header_field& field) {
    const auto control = std::find_if(field.name.begin(), field.name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E;
    });
    const std::string_view name = field.name.substr(0, static_cast<std::size_t>(control - field.name.begin()));
    return name.empty() ? "(no name)" : name;
}

const char* const lone_cr_fix =
    "gpg and Sequoia read a carriage return that is not followed by a line feed differently in "
    "a text signature, so the signature would fail on some news servers; remove it, or end the "
    "line there with a line feed.";

const char* const split_cr_fix =
    "some news software ends a line at a carriage return alone, and would read what follows it as "
    "another header, one the signature does not cover; remove it, or end the line there with a line feed.";

const char* const name_fix =
    "news software may end a name at a blank or a control byte, or read it in another character set, "
    "and so read a header there that nobody checked, such as a second Control; write header names in "
    "printable ASCII.";

const char* const control_fix =
    "a control handler that splits the value at any white space, as most scripting languages' split "
    "does, would find other words there than the ones checked, and act on another group; write the "
    "Control value in printable ASCII, its words separated by spaces.";

const char* const nul_fix =
    "software that reads header lines as C strings ends a name or a value at a NUL, and would read "
    "the line otherwise than it is signed; remove the NUL byte.";

bool is_signed_name(const header_field& field, const std::vector<std::string>& names) {
    return field.has_colon && std::any_of(names.begin(), names.end(), [&](const std::string& name) {
               return same_field_name(field.name, name);
           });
}

void by_line(std::vector<reading_refusal>& refusals) {
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const reading_refusal& a, const reading_refusal& b) { return a.line < b.line; });
}

}  // namespace

std::vector<reading_refusal> two_way_headers(const server_reading& reading, const std::vector<std::string>& names) {
    std::vector<reading_refusal> refusals = duplicate_signed_headers(reading, names);
    refuse_repeated(refusals, reading, acted_on_unsigned, messages::unsigned_header_twice,
                    " header: news servers act on it, and one may take the first copy, another the second.");
    for (const header_field& field : reading.fields) {
        if (std::size_t at = lone_carriage_return(field.text); at != std::string_view::npos) {
            const std::size_t line = line_at(field.text, at, field.line);
            if (is_signed_name(field, names))
                refusals.push_back({line,
                                    words(messages::header_lone_carriage_return,
                                          {shown_name(field), std::to_string(line)}),
                                    lone_cr_fix});
            else
                refusals.push_back({line,
                                    words(messages::unsigned_header_lone_carriage_return,
                                          {shown_name(field), std::to_string(line)}),
                                    split_cr_fix});
        }
        if (std::size_t at = field.text.find('\0'); at != std::string_view::npos) {
            const std::size_t line = line_at(field.text, at, field.line);
            refusals.push_back(
                {line, words(messages::header_nul, {shown_name(field), std::to_string(line)}), nul_fix});
        }
        if (field.has_colon && unprintable_in_name(field.name) != std::string_view::npos)
            refusals.push_back({field.line,
                                words(messages::header_name_not_ascii,
                                      {ascii_or_hex(field.name), std::to_string(field.line)}),
                                name_fix});
    }
    for (const header_field* field : fields_named(reading, "Control"))
        if (std::size_t at = unprintable_in_control(field->value); at != std::string_view::npos) {
            at += static_cast<std::size_t>(field->value.data() - field->text.data());
            const std::size_t line = line_at(field->text, at, field->line);
            refusals.push_back({line,
                                words(messages::control_not_ascii,
                                      {std::to_string(line), ascii_or_hex(field->text.substr(at, 1))}),
                                control_fix});
        }
    by_line(refusals);
    return refusals;
}

std::vector<reading_refusal> duplicate_signed_headers(const server_reading& reading,
                                                      const std::vector<std::string>& names) {
    std::vector<reading_refusal> refusals;
    refuse_repeated(refusals, reading, names, messages::header_twice,
                    " header: news servers compare header names without letter case, blanks before the colon "
                    "ignored, and may act on a copy the signature does not cover.");
    return refusals;
}

std::vector<reading_refusal> folded_signed_headers(const server_reading& reading,
                                                   const std::vector<std::string>& names) {
    std::vector<reading_refusal> refusals;
    for (const std::string& name : names)
        for (const header_field* field : fields_named(reading, name))
            if (field->lines > 1)
                refusals.push_back({field->line, words(messages::header_folded, {ascii_or_hex(name)}), {}});
    return refusals;
}

std::vector<reading_refusal> signing_refusals(std::string_view text, const server_reading& reading,
                                              const std::vector<std::string>& names) {
    std::vector<reading_refusal> refusals = two_way_headers(reading, names);

    for (const std::string& name : names)
        for (const header_field* field : fields_named(reading, name))
            if (std::string_view problem = form_problem(*field, name); !problem.empty())
                refusals.push_back(
                    {field->line, words(problem, {name, std::to_string(field->line), field->name}),
                     "write it as \"" + name + ": \" and a value that neither begins nor ends with a "
                     "space or a tab: news servers rebuild the signed header so."});

    if (std::size_t at = lone_carriage_return(reading.body); at != std::string_view::npos) {
        const std::size_t line = line_at(reading.body, at, reading.body_line);
        refusals.push_back({line, words(messages::body_lone_carriage_return, {std::to_string(line)}), lone_cr_fix});
    }

    by_line(refusals);

    // quillmar's header block ends no later than the servers': every empty
    // line ends it for both. They differ when quillmar's end is not empty,
    // and then everything after it is read otherwise: that comes first.
    std::size_t pos = 0;
    for (std::size_t number = 1;; ++number) {
        const std::string_view line = next_line(text, pos);
        if (line.empty()) break;
        if (!ends_header_block(line)) continue;
        if (!without_line_end(line).empty())
            refusals.insert(refusals.begin(),
                            {number, words(messages::headers_end_not_empty, {std::to_string(number)}),
                             "news servers end the headers at the first empty line only and would read "
                             "line " + std::to_string(number) + " and what follows as headers; make it empty."});
        break;
    }
    return refusals;
}

std::optional<reading_refusal> signing_input_mismatch(std::string_view signing_head,
                                                      std::string_view signing_body,
                                                      const rebuilt_text& rebuilt) {
    const char* const fix = "the text to be signed would not be the text news servers check; "
                            "the article is left unsigned.";
    if (!rebuilt.missing.empty())
        return reading_refusal{0, words(messages::header_not_found_by_servers, {rebuilt.missing}), fix};
    // Both heads end with their empty line, so the bodies begin on the same line.
    std::size_t line = first_difference_as_crlf(signing_head, rebuilt.head);
    if (line == 0) {
        line = first_difference_as_crlf(signing_body, rebuilt.body);
        if (line == 0) return std::nullopt;
        line += static_cast<std::size_t>(std::count(signing_head.begin(), signing_head.end(), '\n'));
    }
    return reading_refusal{line, words(messages::signed_text_differs, {std::to_string(line)}), fix};
}

}  // namespace quillmar
