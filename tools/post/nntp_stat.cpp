#include "post/nntp_session.h"
#include "post/nntp_text.h"

namespace quillmar::post {

// Any reply but 223 is "not there": 430, or a server that does not know
// STAT, which refuses a second copy of a Message-ID on POST anyway.
result<std::optional<std::string>> nntp_session::stat(std::string_view message_id) {
    const result<std::string> found = command("STAT " + std::string(message_id));
    if (!found) return found.error();
    if (reply_code(*found) != 223) return std::optional<std::string>();
    return std::optional<std::string>(std::string(reply_text(*found)));
}

}  // namespace quillmar::post
