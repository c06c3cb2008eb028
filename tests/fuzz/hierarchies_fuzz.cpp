// quillmar-verify's reader of the hierarchy file over any text. A malformed
// line is refused with its number; in a file it reads, the most specific
// pattern decides, so that a rule added for another hierarchy never changes
// a verdict inside the file's own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "common/lines.h"
#include "verify/hierarchies.h"

namespace {

// The number of lines of `text`, the last perhaps without its line feed.
std::size_t line_count(std::string_view text) { return fuzz::lines_of(text).size(); }

// Groups a rule's pattern decides or stands beside: the group itself, a
// group below it, and the whole hierarchy.
std::vector<std::string> groups_near(std::string_view pattern) {
    if (pattern == "*") return {"any.group", "any.*"};
    if (pattern.ends_with(".*")) {
        const std::string top(pattern.substr(0, pattern.size() - 2));
        return {top, top + ".below", top + ".*"};
    }
    return {std::string(pattern), std::string(pattern) + ".below"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmar;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const result<verify::hierarchy_pins> pins = verify::read_hierarchies(text, "pins");
    if (!pins) {
        // "pins:LINE: what is wrong", LINE one of the text's.
        const std::string& line = pins.error().line;
        FUZZ_CHECK(line.starts_with("pins:"));
        const std::size_t colon = line.find(':', 5);
        FUZZ_CHECK(colon != std::string::npos && colon > 5 && colon - 5 <= 20);
        const std::string number = line.substr(5, colon - 5);
        FUZZ_CHECK(number.find_first_not_of("0123456789") == std::string::npos && number[0] != '0');
        FUZZ_CHECK(std::stoull(number) <= line_count(text));
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        return 0;
    }
    for (const verify::hierarchy_rule& rule : pins->rules) FUZZ_CHECK(!rule.fingerprints.empty());

    // A line that is no rule, after the text, is refused by its number.
    std::string ended(text);
    if (!ended.empty() && ended.back() != '\n') ended += '\n';
    const result<verify::hierarchy_pins> broken = verify::read_hierarchies(ended + "not/a/pattern 0\n", "pins");
    FUZZ_CHECK(!broken && broken.error().line.starts_with("pins:" + std::to_string(line_count(ended) + 1) + ": "));

    // Another hierarchy's rule, for the keys of every rule, changes no verdict.
    const std::string other_key = "0123456789ABCDEF0123456789ABCDEF01234567";
    std::string added = ended + "fuzz-other-hierarchy.* " + other_key + "\n";
    std::vector<std::string> keys = {other_key};
    for (const verify::hierarchy_rule& rule : pins->rules) {
        keys.insert(keys.end(), rule.fingerprints.begin(), rule.fingerprints.end());
        for (const std::string& key : rule.fingerprints) added += "fuzz-other-hierarchy.* " + key + "\n";
    }
    const result<verify::hierarchy_pins> more = verify::read_hierarchies(added, "pins");
    FUZZ_CHECK(more.ok());
    for (const verify::hierarchy_rule& rule : pins->rules) {
        if (rule.pattern.starts_with("fuzz-other-hierarchy")) continue;
        for (const std::string& group : groups_near(rule.pattern))
            for (const std::string& key : keys)
                FUZZ_CHECK(verify::first_not_allowed(*pins, key, {group}) ==
                           verify::first_not_allowed(*more, key, {group}));
    }
    return 0;
}
