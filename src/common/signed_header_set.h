// The headers covered by the signature, in the order in which they are
// signed and named in the X-Signed-Headers and X-PGP-Sig lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmar {

struct signed_header_set {
    std::vector<std::string> names;               // in signing order
    std::vector<std::optional<std::string>> found; // one per name: the line, with its line feed
    std::vector<std::size_t> found_at;             // one per name: the found line's place among the header lines
    int name_count = 0;
    int missing = 0;
};

// The set with `names`, in their order, nothing found yet.
inline signed_header_set make_signed_header_set(std::vector<std::string> names) {
    signed_header_set set;
    set.names = std::move(names);
    set.name_count = static_cast<int>(set.names.size());
    set.found.assign(set.names.size(), std::nullopt);
    set.found_at.assign(set.names.size(), 0);
    set.missing = set.name_count;
    return set;
}

// The set with the six names quillmar signs, nothing found yet.
inline signed_header_set make_signed_header_set() {
    return make_signed_header_set({"Subject", "Control", "Message-ID", "Date", "From", "Sender"});
}

// The names joined by "," with no spaces, as both signature headers carry them.
inline std::string joined_names(const signed_header_set& set) {
    std::string joined;
    for (const std::string& name : set.names) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

}  // namespace quillmar
