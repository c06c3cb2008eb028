#include "post/intact.h"

#include <vector>

#include "article/server_reading.h"
#include "common/lines.h"
#include "post/nntp_text.h"
#include "post/post_messages.h"

namespace quillmar::post {

namespace {

// Every line end as a line feed.
std::string lf_line_ends(std::string_view text) {
    std::string lf;
    lf.reserve(text.size());
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(text, pos)).empty();) {
        lf += without_line_end(line);
        // A last line without a line end stays without one, so a lost final line feed still counts
        // as a change.
        if (line.ends_with('\n')) lf += '\n';
    }
    return lf;
}

// The fields named `name`, each as written, one after the other.
std::string fields_text(const server_reading& reading, std::string_view name) {
    // A repeated field adds its text again, so a second copy of a signed header is a difference. A
    // field absent on both sides compares equal, as empty text.
    std::string text;
    for (const header_field* field : fields_named(reading, name)) text += field->text;
    return text;
}

// The signed names of X-PGP-Sig's first line, without the version.
std::vector<std::string> signed_names(const server_reading& reading) {
    const std::vector<const header_field*> found = fields_named(reading, "X-PGP-Sig");
    if (found.empty()) return {};
    const std::vector<std::string_view> words = words_of(found.front()->value);
    std::vector<std::string> names;
    if (words.size() < 2) return names;
    // For "From,Date" (9 bytes) the commas are at 4 and, by the min, 9: the names are "From" and
    // "Date", and at = 10 ends the loop.
    for (std::size_t at = 0; at <= words[1].size();) {
        const std::size_t comma = std::min(words[1].find(',', at), words[1].size());
        names.emplace_back(words[1].substr(at, comma - at));
        at = comma + 1;
    }
    return names;
}

// The headers a control handler acts on, whether signed or not. One text
// split when used: names copied one by one would be built from pieces of
// eight bytes, which a spelling check of the program reads as words.
constexpr std::string_view handler_headers = "Newsgroups Control Approved Also-Control Supersedes";

}  // namespace

fetched_comparison compare_fetched(std::string_view posted_text, std::string_view fetched_text) {
    const std::string posted_lf = lf_line_ends(sent_text(posted_text)), fetched_lf = lf_line_ends(fetched_text);
    const server_reading posted = read_as_server(posted_lf), fetched = read_as_server(fetched_lf);
    std::vector<std::string> compared = signed_names(posted);
    for (std::string_view name : words_of(handler_headers)) compared.emplace_back(name);
    for (const std::string& name : compared)
        if (fields_text(posted, name) != fields_text(fetched, name))
            return {post_messages::fill(post_messages::header_changed, {name}), false};
    if (posted.body != fetched.body) return {std::string(post_messages::body_changed), false};
    const std::string sent_sig = fields_text(posted, "X-PGP-Sig"), got_sig = fields_text(fetched, "X-PGP-Sig");
    if (sent_sig == got_sig) return {};
    const std::vector<const header_field*> got = fields_named(fetched, "X-PGP-Sig");
    if (got.size() == 1 && got.front()->lines == 1 && words_of(sent_sig) == words_of(got_sig))
        return {"", true};
    return {post_messages::fill(post_messages::header_changed, {"X-PGP-Sig"}), false};
}

}  // namespace quillmar::post
