#include "control/group_list.h"

#include <algorithm>
#include <string>

#include "control/check_findings.h"

namespace quillmar::control {

namespace findings = check_findings;

void group_list_reader::read(std::string_view line, std::size_t number, std::vector<finding>& found) {
    std::vector<problem> problems;
    const newsgroups_line read = read_newsgroups_line(line, problems);
    for (problem& p : problems) found.push_back({number, p.severity, std::move(p.text)});
    if (auto [seen, fresh] = first_line_.emplace(read.name, number); !fresh) {
        found.push_back({number, problem::level::error,
                         findings::fill(findings::listed_twice, {shown(read.name), std::to_string(seen->second)})});
        return;
    }
    if (!scope_.empty() &&
        std::none_of(scope_.begin(), scope_.end(), [&](std::string_view s) { return inside(read.name, s); }))
        found.push_back({number, problem::level::error, findings::fill(findings::outside_scope, {shown(read.name)})});
    groups_.push_back({read.name, read.description, read.moderated, line, number});
}

}  // namespace quillmar::control
