#include "signature/write_signed_article.h"

#include <cerrno>
#include <cstring>

#include "common/messages.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "platform/files.h"
#include "platform/names.h"

namespace quillmar {

std::string signature_headers(const signed_header_set& set, std::string_view signature,
                              std::string_view version) {
    std::string host(documentation_host);
    std::string lines = "X-Info:\tftp://" + host + "/pub/tessaridon/README.html\n";
    lines += "\tftp://" + host + "/pub/tessaridon/README\n";
    lines += "X-PGP-Sig: ";
    lines += version;
    lines += ' ';
    lines += joined_names(set);
    lines += '\n';
    lines += signature;
    lines += '\n';
    return lines;
}

bool header_lines_end_in_crlf(const article& a) {
    if (a.headers.count() == 0) return false;
    for (std::size_t i = 0; i < a.headers.count(); ++i)
        if (!a.header_line(i).ends_with("\r\n")) return false;
    return true;
}

signed_article_pieces compose_signed_article(const article& a, const signed_header_set& set,
                                             std::string_view signature, std::string_view version) {
    std::string added = signature_headers(set, signature, version);
    if (header_lines_end_in_crlf(a)) added = crlf_line_ends(added);
    return {a.header_block(), std::move(added), a.body()};
}

posted_article read_as_posted(const article& a, const signed_header_set& set) {
    const signed_article_pieces pieces = compose_signed_article(a, set, "\tstand-in\n", "stand-in");
    auto posted = std::make_unique<std::string>(pieces.header_lines);
    posted->append(pieces.added);
    server_reading reading = read_as_server(*posted);
    // The body, however large, is then read where it stands.
    if (reading.body_offset == posted->size()) {
        reading.body = pieces.body;
    } else {
        posted->append(pieces.body);
        reading = read_as_server(*posted);
    }
    return {std::move(posted), std::move(reading)};
}

result<void> check_output_directory(const std::string& path) {
    const std::string named = platform::path_name(platform::file_path(path).parent_path());
    const std::string dir = named.empty() ? "." : named;
    const std::string shown = dir == "." ? "the working directory" : report::visible(dir);
    std::string cause;
    switch (platform::may_add_files(dir)) {
    case platform::directory_access::writable:
        if (!platform::others_entry_in_sticky_directory(path)) return {};
        cause = messages::fill(messages::trust::others_entry_in_sticky_directory, {report::visible(path)}) + ".";
        break;
    case platform::directory_access::missing: cause = "its directory " + shown + " does not exist."; break;
    case platform::directory_access::not_directory: cause = shown + " is not a directory."; break;
    case platform::directory_access::denied: cause = "you may not write in " + shown + "."; break;
    }
    return failure{messages::fill(messages::cannot_open_output, {path}), cause};
}

result<void> write_signed_article(const std::string& path, const article& a, const signed_header_set& set,
                                  std::string_view signature, std::string_view version) {
    const auto cannot_open = [&](const std::string& cause) {
        return failure{messages::fill(messages::cannot_open_output, {path}), cause};
    };
    const std::string shown = report::visible(path);
    if (const int refused = platform::replace_refusal(path); refused != 0)
        return cannot_open(refused == EISDIR                        ? shown + " is a directory."
                           : refused == EACCES || refused == EPERM ? "you may not write " + shown + "."
                                                                   : shown + " cannot be replaced: " +
                                                                         std::strerror(refused) + ".");
    replacement_file out(path);
    if (!out.is_open())
        return cannot_open("a new file beside " + shown + " cannot be made: " + std::strerror(out.error()) + ".");

    const signed_article_pieces pieces = compose_signed_article(a, set, signature, version);
    out.writer().write(pieces.header_lines).write(pieces.added).write(pieces.body);
    if (!out.commit()) return failure{messages::fill(messages::cannot_write_output, {path}), {}};
    return {};
}

}  // namespace quillmar
