// How every program words a path that another user could change: the entry,
// the directory or link at fault on its way, why that matters and the fix.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/path_check.h"

namespace quillmar {

// What is wrong with an entry, in words: "may be written by others".
std::string problem_words(const platform::entry_problem& problem);

// How to mend it, in words: "chmod o-w /srv/control"; empty when there is
// no fix to give.
std::string fix_words(const platform::entry_fix& fix);

// What is wrong, worded to follow the entry's name: "PROBLEM", "lies in
// DIR, which PROBLEM" or "leads through the link LINK, which PROBLEM".
std::string fault_words(const platform::path_fault& fault);

// What another user who could change an entry could do, and what the user
// does instead when the entry itself is someone else's.
struct stake {
    std::string_view risk;
    std::string_view owner_fix{}; // instead of a chown, which is not the user's to make; may be empty
};

// The refusal of `what` ("the article req.article") for `fault`: the line
// "WHAT PROBLEM.", "WHAT lies in DIR, which PROBLEM." or "WHAT leads through
// the link LINK, which PROBLEM."; the cause "RISK; to mend it: FIX".
failure path_refusal(const std::string& what, const platform::path_fault& fault, const stake& s);

// A refusal told in one sentence, for a program that has one line to say it
// in: "LINE; CAUSE", without a final full stop.
std::string in_one_sentence(const failure& refusal);

// A fault that counts: there is one, and it is not that the entry is missing
// where `may_be_missing`.
inline bool counts(const platform::checked_path& checked, bool may_be_missing) {
    return checked.fault && !(checked.fault->missing && may_be_missing);
}

}  // namespace quillmar
