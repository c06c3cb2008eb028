#include "signature/write_signed_article.h"

#include <cerrno>
#include <cstring>

#include "common/messages.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "platform/files.h"
#include "platform/names.h"

namespace quillmar {

result<void> write_signed_article(const std::string& path, const article& a, const signed_header_set& set,
                                  std::string_view signature, std::string_view version) {
    const auto cannot_open = [&](const std::string& cause) {
        return failure{messages::fill(messages::cannot_open_output, {path}), cause};
    };
    const std::string shown = report::visible(path);
    // Asked before the new file is made, so a refused path leaves nothing beside it. The answer is
    // an errno value, 0 when nothing stands in the way.
    if (const int refused = platform::replace_refusal(path); refused != 0)
        return cannot_open(refused == EISDIR                        ? shown + " is a directory."
                           : refused == EACCES || refused == EPERM ? "you may not write " + shown + "."
                                                                   : shown + " cannot be replaced: " +
                                                                         std::strerror(refused) + ".");
    replacement_file out(path);
    if (!out.is_open())
        return cannot_open("a new file beside " + shown + " cannot be made: " + std::strerror(out.error()) + ".");

    const signed_article_pieces pieces = compose_signed_article(a, set, signature, version);
    // The writes are not tested one by one; the result of commit() decides whether the output
    // counts as written.
    out.writer().write(pieces.header_lines).write(pieces.added).write(pieces.body);
    if (!out.commit()) return failure{messages::fill(messages::cannot_write_output, {path}), {}};
    return {};
}

}  // namespace quillmar
