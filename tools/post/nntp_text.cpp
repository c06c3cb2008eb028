#include "post/nntp_text.h"

#include "article/server_reading.h"
#include "common/lines.h"

namespace quillmar::post {

std::string sent_text(std::string_view text) {
    std::string crlf = crlf_line_ends(text);
    if (!crlf.empty() && !crlf.ends_with("\r\n")) crlf += "\r\n";
    return crlf;
}

std::string wire_article(std::string_view text) {
    const std::string sent = sent_text(text);
    std::string wire;
    wire.reserve(sent.size() + sent.size() / 64 + 8);
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(sent, pos)).empty();) {
        if (line.starts_with('.')) wire += '.';
        wire += line;
    }
    wire += ".\r\n";
    return wire;
}

std::optional<std::string_view> unstuffed_line(std::string_view line) {
    if (line == ".\r\n" || line == ".\n") return std::nullopt;
    if (line.starts_with('.')) line.remove_prefix(1);
    return line;
}

int reply_code(std::string_view reply) {
    // A fourth character must end the code, so "2400 x" gives 0, not 240.
    if (reply.size() < 3 || (reply.size() > 3 && reply[3] != ' ' && reply[3] != '\r' && reply[3] != '\n'))
        return 0;
    int code = 0;
    for (char c : reply.substr(0, 3)) {
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

std::string_view reply_text(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace quillmar::post
