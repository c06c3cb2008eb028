// quillmar-control's command line, past the standard options: the verb, then
//     newgroup GROUP [moderated] --description TEXT [--from ADDR] [--newsgroups LIST] [-o FILE]
//     rmgroup GROUP [--from ADDR] [--newsgroups LIST] [-o FILE]
//     checkgroups FILE --newsgroups LIST [--scope SCOPE]... [--serial N] [--from ADDR] [-o FILE]
//     changes OLD NEW --newsgroups LIST [--scope SCOPE]... [--from ADDR] (-o DIR | --dry-run)
//     check [--now DATE] FILE...
// Options take their value after a blank or after "="; "--" ends them.
// Every failure here is a usage error, its line worded from
// control_messages.h.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "control/compose.h"

namespace quillmar::control {

// What a verb that composes an article is asked for: the request, the list
// file it reads (checkgroups), and where the article goes (none: standard
// output).
struct compose_order {
    request r;
    std::string list_file;
    std::optional<std::string> output;
};

// What `changes` is asked for: the two lists, the request every article
// shares (From, Newsgroups, the scope), and where the batch goes (none:
// the plan on standard output).
struct changes_order {
    std::string old_file; // "-": no earlier list
    std::string new_file;
    request shared;
    std::optional<std::string> dir;
};

// What `check` is asked for: the files, and the time their Date is
// measured against (`clock_now` unless --now gives one).
struct check_order {
    std::vector<std::string> files;
    std::chrono::system_clock::time_point now;
};

// The order of newgroup, rmgroup or checkgroups (`verb`). From, Sender and
// Approved are --from, else the sender in quillmar.ini in the working
// directory.
result<compose_order> read_compose_order(const std::string& verb, const std::vector<std::string>& args);

// The order of `changes`, its sender found as read_compose_order finds it.
result<changes_order> read_changes_order(const std::vector<std::string>& args);

// The order of `check`.
result<check_order> read_check_order(const std::vector<std::string>& args,
                                     std::chrono::system_clock::time_point clock_now);

}  // namespace quillmar::control
