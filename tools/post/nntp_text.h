// Articles and replies as NNTP carries them (RFC 3977): lines ended by
// CR LF, a line that begins with "." sent with another "." before it, and a
// line holding "." alone after the last.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmar::post {

// The article's lines as they are sent: every line end as CR LF, and a
// last line without one given one (NNTP has no other way to carry it).
std::string sent_text(std::string_view text);

// The article as it is sent after POST: sent_text, dot-stuffed, and the
// closing ".".
std::string wire_article(std::string_view text);

// A line of a multi-line reply (its CR LF included) as the text it stands
// for: the doubled dot taken off. Nothing for the closing ".".
std::optional<std::string_view> unstuffed_line(std::string_view line);

// The three-digit code at the start of a reply, or 0 when it has none.
int reply_code(std::string_view reply);

// The reply without its line end.
std::string_view reply_text(std::string_view line);

}  // namespace quillmar::post
