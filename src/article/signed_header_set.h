// The headers covered by the signature, in the order in which they are
// signed and named in the X-Signed-Headers and X-PGP-Sig lines, each with the
// header line found for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmar {

struct signed_header {
    std::string name;
    std::optional<std::string> line; // the found line, with its line feed; none until found
    std::size_t place = 0;           // the found line's place among the header lines
};

struct signed_header_set {
    std::vector<signed_header> entries; // in signing order

    // How many names have no line found.
    std::size_t missing() const {
        return static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(), [](const signed_header& e) { return !e.line; }));
    }

    // The names, in signing order.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const signed_header& e : entries) all.push_back(e.name);
        return all;
    }
};

// The set with `names`, in their order, nothing found yet.
inline signed_header_set make_signed_header_set(const std::vector<std::string>& names) {
    signed_header_set set;
    for (const std::string& name : names) set.entries.push_back({name, std::nullopt, 0});
    return set;
}

// The set with the six names quillmar signs, nothing found yet.
inline signed_header_set make_signed_header_set() {
    return make_signed_header_set({"Subject", "Control", "Message-ID", "Date", "From", "Sender"});
}

// The names joined by "," with no spaces, as both signature headers carry them.
inline std::string joined_names(const signed_header_set& set) {
    std::string joined;
    for (const signed_header& e : set.entries) {
        if (!joined.empty()) joined += ',';
        joined += e.name;
    }
    return joined;
}

}  // namespace quillmar
