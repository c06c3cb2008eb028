#include "post/keep.h"

#include <set>

#include "common/lines.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "post/post_messages.h"
#include "trust/path_refusal.h"

namespace quillmar::post {

std::string kept_copy_path(const std::string& dir, const std::string& article) {
    return platform::path_name(platform::file_path(dir) / platform::file_path(article).filename());
}

result<std::unique_ptr<platform::checked_directory>> open_keep_directory(const std::string& dir,
                                                                         const std::vector<std::string>& articles) {
    using namespace post_messages;
    const std::string shown = fill(keep_directory, {report::visible(dir)});
    auto held = std::make_unique<platform::checked_directory>(dir, platform::entry_rule::shared_directory);
    const platform::checked_path& checked = held->check();
    // One that is not there is no one's to change: only the system's words.
    if (checked.fault && checked.fault->missing) return failure{shown + " " + fault_words(*checked.fault), {}};
    if (checked.fault)
        return failure{in_one_sentence(path_refusal(shown, *checked.fault, {keep_risk, keep_fix})), {}};
    std::set<std::string> names;
    for (const std::string& article : articles)
        if (!names.insert(kept_copy_path(dir, article)).second)
            return failure{fill(keep_names_clash, {report::visible(kept_copy_path(dir, article))}), {}};
    return held;
}

result<void> keep_copy(const platform::checked_directory& held, const std::string& dir, const std::string& article,
                       std::string_view text) {
    const std::string path = kept_copy_path(dir, article);
    replacement_file copy(held.entry(platform::path_name(platform::file_path(article).filename())));
    // In the platform's text form, as the other files of the run: the
    // server's CR LF line ends as line feeds.
    for (std::size_t at = 0; copy.is_open() && at < text.size();) {
        const std::string_view line = next_line(text, at);
        copy.writer().write(without_line_end(line)).write(line.ends_with('\n') ? "\n" : "");
    }
    if (!copy.is_open() || !copy.commit())
        return failure{post_messages::fill(post_messages::cannot_keep, {report::visible(path)}), {}};
    return {};
}

}  // namespace quillmar::post
