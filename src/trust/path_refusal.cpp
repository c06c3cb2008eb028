#include "trust/path_refusal.h"

#include <vector>

#include "common/messages.h"

namespace quillmar {

namespace {

using platform::fix_kind;
using platform::problem_kind;

std::string_view problem_text(problem_kind kind, bool root) {
    namespace words = messages::trust;
    switch (kind) {
    case problem_kind::not_a_directory: return words::not_a_directory;
    case problem_kind::not_a_regular_file: return words::not_a_regular_file;
    case problem_kind::owned_by_another:
    case problem_kind::link_owned_by_another: return root ? words::owned_by_other_than_root : words::owned_by_another;
    case problem_kind::written_by_others: return words::written_by_others;
    case problem_kind::written_by_shared_group: return words::written_by_shared_group;
    case problem_kind::acl_may_let_others_write: return words::acl_may_let_others_write;
    case problem_kind::password_read_by_others: return words::password_read_by_others;
    case problem_kind::cannot_be_examined: return words::cannot_be_examined;
    case problem_kind::link_cannot_be_read: return words::link_cannot_be_read;
    case problem_kind::too_many_links: return words::too_many_links;
    case problem_kind::too_deep: return words::too_deep;
    case problem_kind::too_deep_to_name: return words::too_deep_to_name;
    case problem_kind::no_full_path: return words::no_full_path;
    case problem_kind::no_shared_folder: return words::no_shared_folder;
    case problem_kind::device_path: return words::device_path;
    case problem_kind::reparse_point: return words::reparse_point;
    case problem_kind::does_not_exist: return words::does_not_exist;
    case problem_kind::windows_error: return words::windows_error;
    case problem_kind::unreadable_descriptor: return words::unreadable_descriptor;
    case problem_kind::owned_by_another_account: return words::owned_by_another_account;
    case problem_kind::no_access_list: return words::no_access_list;
    case problem_kind::written_by_account: return words::written_by_account;
    case problem_kind::permissions_changeable_by: return words::permissions_changeable_by;
    case problem_kind::renamable_by: return words::renamable_by;
    case problem_kind::contents_renamable_by: return words::contents_renamable_by;
    case problem_kind::password_read_by: return words::password_read_by;
    }
    return words::not_a_regular_file;
}

std::string_view fix_text(fix_kind kind) {
    namespace words = messages::trust;
    switch (kind) {
    case fix_kind::none: return {};
    case fix_kind::chown: return words::fix_chown;
    case fix_kind::chmod: return words::fix_chmod;
    case fix_kind::chmod_or_sticky: return words::fix_chmod_or_sticky;
    case fix_kind::make_private: return words::fix_private;
    case fix_kind::link_target: return words::fix_link_target;
    case fix_kind::make_directory: return words::fix_make_directory;
    case fix_kind::reparse_target: return words::fix_reparse_target;
    case fix_kind::own_folder: return words::fix_own_folder;
    case fix_kind::take_right_away: return words::fix_take_right_away;
    case fix_kind::make_folder: return words::fix_make_folder;
    }
    return {};
}

}  // namespace

std::string problem_words(const platform::entry_problem& problem) {
    const std::vector<std::string>& values = problem.values;
    // An owner's problem names this user beside root, unless this user is root.
    const bool owner = problem.kind == problem_kind::owned_by_another ||
                       problem.kind == problem_kind::link_owned_by_another;
    // With fewer than two values an ownership problem has no second owner to name, so the wording
    // for root is chosen.
    std::string words = messages::fill(problem_text(problem.kind, owner && values.size() < 2), values.begin(),
                                       values.end());
    if (problem.kind == problem_kind::link_owned_by_another)
        words = messages::fill(messages::trust::in_sticky_directory, {words});
    // Each wrapping takes the finished text as its one value, so the order matters: "may be
    // written by others" is filled in first and then becomes "may be written by others and has no
    // sticky bit".
    if (problem.no_sticky_bit) words = messages::fill(messages::trust::no_sticky_bit, {words});
    return words;
}

std::string fix_words(const platform::entry_fix& fix) {
    // A copy, because the fix is const and one more value may be added: {a, b} becomes {a, b, b}
    // for the template that names the entry twice.
    std::vector<std::string> values = fix.values;
    // The entry is named twice: the bits to take away, or the sticky bit to give.
    if (fix.kind == fix_kind::chmod_or_sticky && values.size() == 2) values.push_back(values[1]);
    return messages::fill(fix_text(fix.kind), values.begin(), values.end());
}

std::string fault_words(const platform::path_fault& fault) {
    using platform::path_fault;
    const std::string problem = problem_words(fault.problem);
    // For a fault on the way, fault.entry is the directory or link at fault, not the path that was
    // asked about. A fault in the entry itself needs no such name, as the caller puts the entry's
    // name in front.
    switch (fault.where) {
    case path_fault::place::entry: break;
    case path_fault::place::directory: return messages::fill(messages::trust::in_directory, {fault.entry, problem});
    case path_fault::place::link: return messages::fill(messages::trust::through_link, {fault.entry, problem});
    }
    return problem;
}

failure path_refusal(const std::string& what, const platform::path_fault& fault, const stake& s) {
    using platform::path_fault;
    const std::string line = what + " " + fault_words(fault);
    // The stake's own advice replaces the fix only when the entry itself has the wrong owner and
    // the stake offers advice. A directory or link on the way with a wrong owner still gets the
    // ordinary fix.
    const bool owners_own = fault.wrong_owner && fault.where == path_fault::place::entry && !s.owner_fix.empty();
    const std::string fix = owners_own ? std::string(s.owner_fix) : fix_words(fault.fix);
    std::string cause(s.risk);
    if (!fix.empty()) cause = messages::fill(messages::trust::risk_and_fix, {s.risk, fix});
    // The full stop is added here, so neither `what` nor the problem's wording should end in one.
    return failure{line + ".", cause};
}

std::string in_one_sentence(const failure& refusal) {
    std::string_view line = refusal.line;
    // Drops the full stop that path_refusal added, so that the cause can follow: "X may be written
    // by others." with the cause "RISK" gives "X may be written by others; RISK". An empty cause
    // adds no semicolon.
    if (line.ends_with('.')) line.remove_suffix(1);
    return refusal.cause.empty() ? std::string(line) : std::string(line) + "; " + refusal.cause;
}

}  // namespace quillmar
