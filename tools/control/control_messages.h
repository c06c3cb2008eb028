// What quillmar-control says on standard error, besides the problems check
// finds (check_findings.h): every text here is in quillmar-control(1),
// under DIAGNOSTICS, word for word; a word in braces is filled in.
#pragma once

#include <array>
#include <string_view>

#include "common/messages.h"

namespace quillmar::control_messages {

using quillmar::messages::fill;

// Usage errors, each followed by the usage.
inline constexpr std::string_view no_command = "no command given";
inline constexpr std::string_view unknown_command = "unknown command {command}";
inline constexpr std::string_view unknown_option_for = "unknown option {option} for {command}";
inline constexpr std::string_view check_needs_file = "check needs at least one FILE";
inline constexpr std::string_view now_needs_date = "--now takes a date such as \"Wed, 16 Dec 2026 12:00:00 +0000\"";
inline constexpr std::string_view from_not_address =
    "--from takes an e-mail address, local@domain, or Name <local@domain>";
inline constexpr std::string_view from_needed_no_settings =
    "--from ADDR is needed: no quillmar.ini can be read in the working directory";
inline constexpr std::string_view from_needed_no_sender = "--from ADDR is needed: quillmar.ini gives no sender";
inline constexpr std::string_view from_needed_sender_not_address =
    "--from ADDR is needed: the sender {sender} in quillmar.ini is not an e-mail address";
inline constexpr std::string_view checkgroups_takes_file = "checkgroups takes one FILE";
inline constexpr std::string_view newgroup_takes_group = "newgroup takes GROUP and perhaps \"moderated\"";
inline constexpr std::string_view rmgroup_takes_group = "rmgroup takes one GROUP";
inline constexpr std::string_view moderated_after_group = "newgroup takes \"moderated\" after GROUP, not \"{word}\"";
inline constexpr std::string_view newgroup_needs_description = "newgroup needs --description TEXT";
inline constexpr std::string_view checkgroups_needs_newsgroups = "checkgroups needs --newsgroups LIST";
inline constexpr std::string_view changes_takes_lists = "changes takes OLD and NEW";
inline constexpr std::string_view changes_needs_newsgroups = "changes needs --newsgroups LIST";
inline constexpr std::string_view changes_takes_output = "changes takes either -o DIR or --dry-run";

// The other failures and remarks.
inline constexpr std::string_view cannot_read = messages::cannot_read;
inline constexpr std::string_view refused = "refused: {why}.";
// Why, after "refused: ", and in a batch after the article's file name.
inline constexpr std::string_view would_not_pass = "the article would not pass check; nothing written";
inline constexpr std::string_view description_lines = "the description is more than one line";
inline constexpr std::string_view lists_have_errors = "the lists have errors; nothing written";
inline constexpr std::string_view no_random_numbers = "no source of random numbers for the Message-ID.";
inline constexpr std::string_view cannot_write_standard_output = "cannot write standard output.";
inline constexpr std::string_view no_change = "no change from {old} to {new}; nothing written.";
inline constexpr std::string_view cannot_make_directory = "cannot make the directory {dir}: {reason}.";
inline constexpr std::string_view cannot_read_directory = "cannot read the directory {dir}: {reason}.";
inline constexpr std::string_view not_a_directory = "{dir} is not a directory.";
inline constexpr std::string_view directory_not_empty =
    "the directory {dir} is not empty: a batch goes into a new or empty directory, never beside an earlier one.";
inline constexpr std::string_view batch_directory = "the directory {dir}";
inline constexpr std::string_view batch_risk =
    "another user could add articles to the batch or change them before they are signed";
inline constexpr std::string_view batch_fix = "give a new directory in one of your own";
inline constexpr std::string_view cannot_write_batch = "cannot write {file}; nothing of the batch is kept.";

inline constexpr std::array all = {
    no_command, unknown_command, unknown_option_for, check_needs_file, now_needs_date, from_not_address,
    from_needed_no_settings, from_needed_no_sender, from_needed_sender_not_address, checkgroups_takes_file,
    newgroup_takes_group, rmgroup_takes_group, moderated_after_group, newgroup_needs_description,
    checkgroups_needs_newsgroups, changes_takes_lists, changes_needs_newsgroups, changes_takes_output,
    cannot_read, refused, would_not_pass, description_lines, lists_have_errors, no_random_numbers,
    cannot_write_standard_output, no_change, cannot_make_directory, cannot_read_directory, not_a_directory,
    directory_not_empty, batch_directory, batch_risk, batch_fix, cannot_write_batch,
};

}  // namespace quillmar::control_messages
