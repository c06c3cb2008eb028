// Composing newgroup, rmgroup and checkgroups articles, ready for quillmar.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "control/group_list.h"

namespace quillmar::control {

struct request {
    std::string verb;        // newgroup, rmgroup or checkgroups
    std::string group;       // newgroup and rmgroup
    bool moderated = false;  // newgroup
    std::string description; // newgroup
    std::string news;        // newgroup of a listed group: what changed, in a sentence; empty for a new group
    std::string from;        // From: local@domain, or a display name and <local@domain>
    std::string address;     // local@domain: Sender, Approved and the Message-ID's domain
    std::string newsgroups;  // as given; empty: the group itself
    std::vector<std::string> scope; // checkgroups
    std::string serial;             // checkgroups; empty: the time, YYYYMMDDHHMMSS
    std::vector<std::string> list;  // checkgroups: the newsgroups lines, without line ends
    std::vector<std::size_t> list_lines; // where each of them stands in its file, from 1
};

struct composition {
    std::string text;
    // For each line of the article (from 1; index 0 unused): the line of the
    // list file it came from, or 0.
    std::vector<std::size_t> source_line;
};

// Why `r` cannot be written at all (a description of more than one line), or "".
std::string request_problem(const request& r);

// The article for `r`, dated `now`, its Message-ID made unique by `unique`
// (letters and digits). A body that holds UTF-8 beyond ASCII gets
// MIME-Version and a Content-Type that names its charset.
composition compose(const request& r, std::chrono::system_clock::time_point now, std::string_view unique);

// `groups` as the list of the checkgroups `r`: their lines and where each
// stands in its file.
void take_list(request& r, const std::vector<listed_group>& groups);

}  // namespace quillmar::control
