// The texts of the problems check finds in an article ("FILE:LINE: error:
// TEXT", or warning, note): every one is in quillmar-control(1), under
// DIAGNOSTICS, "The findings of check", word for word; a word in braces is
// filled in. Scripts and tests read these lines, so a text changes only with
// its manual page. A quoted word is filled in with the bytes that are not
// printable ASCII written as \xNN (control::shown). Besides these, check
// reports quillmar's own refusals of the signing, in its words
// (from_quillmar).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/messages.h"

namespace quillmar::check_findings {

using quillmar::messages::fill;

// True when `text` holds the decimal digits of `number`: a limit written
// into a text is the limit the code applies.
constexpr bool says(std::string_view text, std::size_t number) {
    char digits[20]{};
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return text.find(std::string_view(digits + first, sizeof digits - first)) != std::string_view::npos;
}

// Lines, bytes and the header block.
inline constexpr std::string_view nul_byte = "NUL byte";
inline constexpr std::string_view body_line_unsignable =
    "body line of {n} octets: gpg cannot sign a line longer than 19993 in a text signature";
inline constexpr std::string_view header_line_long = "header line of {n} octets, over 998";
inline constexpr std::string_view body_line_long = "body line of {n} octets, over 998";
inline constexpr std::string_view no_header_end = "no empty line ends the header block";
inline constexpr std::string_view body_without_line_end = "the body does not end with a line end; quillmar adds it";
inline constexpr std::string_view header_not_utf8 =
    "the header holds bytes that are not UTF-8; readers may show other characters";
inline constexpr std::string_view body_not_utf8 =
    "the body holds bytes that are not UTF-8, and no Content-Type names its charset; readers may show other "
    "characters";

// Header fields.
inline constexpr std::string_view no_colon = "header line without a colon";
inline constexpr std::string_view not_a_field_name =
    "header name \"{name}\" is not a field name (printable characters, no blank)";
inline constexpr std::string_view empty_header = "empty {name} header";
inline constexpr std::string_view no_space_after_colon = "no space after the colon of {name}";
inline constexpr std::string_view second_header = "second {name} header ({as written}), the first is on line {n}";
inline constexpr std::string_view blank_folded_line = "a folded line of {name} holds only blanks";
inline constexpr std::string_view no_header = "no {name} header";
inline constexpr std::string_view not_signed = "no X-PGP-Sig header: the control article is not signed";
inline constexpr std::string_view already_signed =
    "the article is signed (X-PGP-Sig); quillmar does not sign it again";

// Message-ID.
inline constexpr std::string_view message_id_long = "the Message-ID has {n} octets, over 250";
inline constexpr std::string_view message_id_not_enclosed = "the Message-ID is not enclosed in \"<\" and \">\"";
inline constexpr std::string_view message_id_no_at = "the Message-ID has no \"@\"";
// Its braces are its own: it has nothing filled in.
inline constexpr std::string_view message_id_left =
    "the Message-ID's part before \"@\" is not a dot-atom (letters, digits and !#$%&'*+-/=?^_`{|}~, dots between "
    "them)";
inline constexpr std::string_view message_id_right =
    "the Message-ID's part after \"@\" is neither a domain nor a bracketed literal";

// Date; the form a Date takes, after what is not in it.
inline constexpr char date_form[] = " (as in \"Wed, 16 Dec 2026 12:00:00 +0000\")";
inline constexpr std::string_view date_not_date_time =
    messages::joined<"the Date is not an RFC 5322 date-time", date_form>;
inline constexpr std::string_view date_day_month_year =
    messages::joined<"the Date's day, month or year is not in RFC 5322 form", date_form>;
inline constexpr std::string_view date_time_form = messages::joined<"the Date's time is not HH:MM:SS", date_form>;
inline constexpr std::string_view date_time_range = "the Date's time is out of range";
inline constexpr std::string_view date_zone = "the Date's zone \"{zone}\" is not a numeric zone such as +0000 (or GMT)";
inline constexpr std::string_view date_year_range = "the Date's year is out of range";
inline constexpr std::string_view date_no_such_day = "the Date names a day that does not exist";
inline constexpr std::string_view date_weekday_form =
    messages::joined<"the Date's day of the week is not one of Mon ... Sun", date_form>;
inline constexpr std::string_view date_weekday_wrong = "the Date names a {named}, but {day} {month} {year} is a {weekday}";
inline constexpr std::string_view date_ahead =
    "the Date is more than 24 hours ahead of the clock (the clock says {now}); news servers refuse an article "
    "from the future";
inline constexpr std::string_view date_too_old =
    "the Date is more than 10 days old (the clock says {now}); news servers drop an article older than their "
    "history keeps (INN: 10 days)";
inline constexpr std::string_view date_old =
    "the Date is more than 3 days old (the clock says {now}); news servers that keep a shorter history than "
    "INN's 10 days drop it";

// Newsgroup names, in Newsgroups, Control, the scope and newsgroups lines;
// {what} is "group name" or "scope word".
inline constexpr std::string_view empty_group = "Newsgroups has an empty name between commas";
inline constexpr std::string_view empty_name = "empty {what}";
inline constexpr std::string_view name_character =
    "{what} \"{name}\" has the character \"{c}\"; a component holds only letters, digits, \"+\", \"-\" and \"_\"";
inline constexpr std::string_view poster = "\"poster\" is never a group name";
inline constexpr std::string_view junk = "\"junk\" is reserved for servers' own use";
inline constexpr std::string_view begins_with_example = "{what} \"{name}\" begins with \"example\", which no group name may";
inline constexpr std::string_view begins_reserved =
    "{what} \"{name}\" begins with \"{component}\", reserved for special purposes";
inline constexpr std::string_view component_reserved =
    "{what} \"{name}\" has the component \"{component}\", reserved for special purposes";
inline constexpr std::string_view all_digit_component = "{what} \"{name}\" has the all-digit component \"{component}\"";
inline constexpr std::string_view component_underscore =
    "{what} \"{name}\" has the component \"{component}\", beginning with \"_\" (reserved)";
inline constexpr std::string_view component_private =
    "{what} \"{name}\" has the component \"{component}\", beginning with \"{c}\" (for private use)";
inline constexpr std::string_view empty_component = "{what} \"{name}\" has an empty component";
inline constexpr std::string_view upper_case = "{what} \"{name}\" has upper-case letters";

// Newsgroups lines: a name, tabs, a description.
inline constexpr std::string_view no_tab_no_description = "newsgroups line \"{line}\" has no tab and no description";
inline constexpr std::string_view spaces_not_tab =
    "newsgroups line for \"{name}\" separates the name from the description with spaces; a tab is needed";
inline constexpr std::string_view no_description = "newsgroups line for \"{name}\" has no description";
inline constexpr std::string_view moderated_inside =
    "the description of \"{name}\" has \"(Moderated)\" inside it; it may only end the line, after one space";
inline constexpr std::string_view description_control = "the description of \"{name}\" has the control character {c}";

// Control.
inline constexpr std::string_view no_control = "no Control header: this is not a control message";
inline constexpr std::string_view verb_not_checked = "the control verb \"{verb}\" is not checked";
inline constexpr std::string_view no_approved = "no Approved header; servers do not honour a {verb} without it";
inline constexpr std::string_view newgroup_arguments =
    "Control newgroup takes a group name and perhaps the word \"moderated\"";
inline constexpr std::string_view rmgroup_arguments = "Control rmgroup takes one group name";
inline constexpr std::string_view newgroup_flag =
    "the newgroup flag \"{flag}\" is not \"moderated\"; servers ignore a newgroup with any other flag";
inline constexpr std::string_view group_not_in_newsgroups = "Newsgroups does not name \"{group}\", the group of the {verb}";

// newgroup's body.
inline constexpr std::string_view mime_body = "the body is MIME; its application/news-groupinfo part is not checked";
inline constexpr std::string_view other_group =
    "the newsgroups line names \"{name}\", not \"{group}\" of the Control header";
inline constexpr std::string_view moderated_unmarked =
    "the Control header says moderated, but the newsgroups line does not end with \" (Moderated)\"";
inline constexpr std::string_view marked_unmoderated =
    "the newsgroups line ends with \" (Moderated)\", but the Control header has no \"moderated\"";
inline constexpr std::string_view no_newsgroups_line = "no newsgroups line after \"For your newsgroups file:\"";
inline constexpr std::string_view no_newsgroups_tag =
    "the body has no line \"For your newsgroups file:\" followed by the group's newsgroups line";

// checkgroups and its list of groups; a list file of changes, or of a
// checkgroups to compose, is read by the same rules.
inline constexpr std::string_view serial_not_digits = "the serial \"{serial}\" is not \"#\" and digits";
inline constexpr std::string_view serial_not_last = "the serial \"{serial}\" is not the last word of the Control header";
inline constexpr std::string_view no_serial =
    "no serial (\"#\" and digits) after the scope; servers refuse a later list with a smaller serial or none";
inline constexpr std::string_view empty_list_line = "empty line in the list of groups";
inline constexpr std::string_view listed_twice = "\"{name}\" is listed twice, first on line {n}";
inline constexpr std::string_view outside_scope = "\"{name}\" lies outside the scope of the Control header";
inline constexpr std::string_view not_checkgroups = "the article is a control article but not a checkgroups";

// Every text, with its fill-ins in braces; message_id_left, whose braces
// are its own, apart.
inline constexpr std::array all = {
    nul_byte, body_line_unsignable, header_line_long, body_line_long, no_header_end, body_without_line_end,
    header_not_utf8, body_not_utf8, no_colon, not_a_field_name, empty_header, no_space_after_colon, second_header,
    blank_folded_line, no_header, not_signed, already_signed, message_id_long, message_id_not_enclosed,
    message_id_no_at, message_id_right, date_not_date_time, date_day_month_year, date_time_form, date_time_range,
    date_zone, date_year_range, date_no_such_day, date_weekday_form, date_weekday_wrong, date_ahead, date_too_old,
    date_old, empty_group, empty_name, name_character, poster, junk, begins_with_example, begins_reserved,
    component_reserved, all_digit_component, component_underscore, component_private, empty_component, upper_case,
    no_tab_no_description, spaces_not_tab, no_description, moderated_inside, description_control, no_control,
    verb_not_checked, no_approved, newgroup_arguments, rmgroup_arguments, newgroup_flag, group_not_in_newsgroups,
    mime_body, other_group, moderated_unmarked, marked_unmoderated, no_newsgroups_line, no_newsgroups_tag,
    serial_not_digits, serial_not_last, no_serial, empty_list_line, listed_twice, outside_scope, not_checkgroups,
};
inline constexpr std::array literal = {message_id_left};

// quillmar's refusals of an article that news servers could read otherwise
// than it is signed (article/reading_refusals.h), which check reports as
// errors in quillmar's words, without their full stop; quillmar(1)
// documents them.
inline constexpr std::array from_quillmar = {
    messages::headers_end_not_empty, messages::header_twice, messages::unsigned_header_twice,
    messages::header_lone_carriage_return, messages::unsigned_header_lone_carriage_return, messages::header_nul,
    messages::header_name_not_ascii, messages::control_not_ascii, messages::header_blanks_before_colon,
    messages::header_written_otherwise, messages::header_empty_value, messages::header_tab_after_colon,
    messages::header_no_space_after_colon, messages::header_blanks_after_colon, messages::header_blank_at_end,
    messages::body_lone_carriage_return, messages::header_folded,
};

}  // namespace quillmar::check_findings
