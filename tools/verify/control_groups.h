// The newsgroups a control message acts on, read from the article as a news
// server reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "article/server_reading.h"

namespace quillmar::verify {

struct control_groups {
    std::optional<std::string> control; // the Control header's value, when there is one
    std::vector<std::string> groups;    // in the order found, each once
    std::vector<std::string> excluded;  // the hierarchies a checkgroups leaves out, "H.*"
};

// newgroup and rmgroup: their group. checkgroups: each scope word H as the
// hierarchy "H.*" and the group of every line of the body, but for those
// inside a hierarchy that a word "!H" leaves out (the word that begins with
// '#' is the serial). Any other verb: the groups of the Newsgroups header.
control_groups groups_acted_on(const server_reading& reading);

}  // namespace quillmar::verify
