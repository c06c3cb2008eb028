// quillmar-control's compose from any arguments and list file, as the
// program goes: the request read as the command line gives it, the list
// file's lines, the article composed and checked. What it would write
// names the verb and group asked for, and each line of the article that
// came from the list file names a line of it; what check finds, it finds on
// a line of the article.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "article/server_reading.h"
#include "check.h"
#include "common/lines.h"
#include "control/changes.h"
#include "control/check_article.h"
#include "control/compose.h"
#include "control/message_fields.h"

// The input: a byte choosing the verb and "moderated", then NUL-separated
// the group, --description, --from, --newsgroups, --serial, the --scope
// words, and the list file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmar;
    using namespace quillmar::control;
    if (size == 0) return 0;
    const std::vector<std::string_view> parts =
        fuzz::parts_of(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), 7);
    request r;
    r.verb = data[0] % 3 == 0 ? "newgroup" : data[0] % 3 == 1 ? "rmgroup" : "checkgroups";
    r.moderated = r.verb == "newgroup" && (data[0] & 4);
    if (r.verb != "checkgroups") r.group = parts[0];
    if (r.verb == "newgroup") r.description = parts[1];
    const std::optional<mailbox> from = read_mailbox(parts[2]);
    if (!from) return 0; // a usage error
    r.from = from->from;
    r.address = from->address;
    r.newsgroups = parts[3];
    if (r.verb == "checkgroups") {
        if (r.newsgroups.empty()) return 0; // a usage error
        r.serial = parts[4];
        for (std::string_view word : words_of(parts[5])) r.scope.emplace_back(word);
        take_list(r, read_list_file(parts[6], r.scope).groups);
        FUZZ_CHECK(r.list.size() == r.list_lines.size());
        for (std::size_t i = 0; i < r.list.size(); ++i) {
            FUZZ_CHECK(!r.list[i].empty() && r.list[i].find('\n') == std::string::npos);
            FUZZ_CHECK(r.list_lines[i] >= 1 && r.list_lines[i] <= fuzz::lines_of(parts[6]).size());
            FUZZ_CHECK(i == 0 || r.list_lines[i - 1] < r.list_lines[i]);
        }
    }
    if (!request_problem(r).empty()) return 0; // refused before composing

    const auto now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 16) + std::chrono::hours(12);
    const composition c = compose(r, now, "20261216120000123");
    const std::size_t lines = fuzz::lines_of(c.text).size();
    // Every line of a checkgroups has its entry; the others end at the body.
    FUZZ_CHECK(r.verb == "checkgroups" ? c.source_line.size() == lines + 1 : c.source_line.size() <= lines + 1);
    for (std::size_t line : c.source_line)
        FUZZ_CHECK(line == 0 || std::find(r.list_lines.begin(), r.list_lines.end(), line) != r.list_lines.end());
    const std::vector<finding> findings = check_article(c.text, now);
    for (const finding& f : findings) FUZZ_CHECK(f.line >= 1 && f.line <= lines + 1);
    if (has_error(findings)) return 0; // refused: nothing is written

    // Written: a control article for what was asked.
    const server_reading reading = read_as_server(c.text);
    const std::vector<const header_field*> control = fields_named(reading, "Control");
    FUZZ_CHECK(control.size() == 1);
    const std::string_view value = control[0]->value;
    const std::string asked = r.verb == "checkgroups" ? r.verb : r.verb + " " + r.group;
    FUZZ_CHECK(value.starts_with(asked) && (value.size() == asked.size() || value[asked.size()] == ' ' ||
                                            value[asked.size()] == '\n' || value[asked.size()] == '\r'));
    return 0;
}
