#include "post/post_arguments.h"

#include <algorithm>
#include <charconv>

#include "common/command_line.h"
#include "common/report.h"
#include "post/post_messages.h"

namespace quillmar::post {

std::optional<server_address> read_server_address(const std::string& text, const std::string& default_port) {
    server_address read;
    std::string rest;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        // A closing bracket at index 1 means "[]", an empty address.
        if (close == std::string::npos || close == 1) return std::nullopt;
        read.host = text.substr(1, close - 1);
        // Brackets are kept for IPv6, so "[host]:119" is refused for want of a colon inside them.
        if (read.host.find(':') == std::string::npos) return std::nullopt;
        rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    } else {
        const std::size_t colon = text.find(':');
        // An IPv6 address needs its brackets before a port can follow it.
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) return std::nullopt;
        read.host = text.substr(0, colon);
        // The colon stays in the rest, so that "host:" (rest ":", then an empty port, refused)
        // differs from "host" (rest empty, default port).
        if (colon != std::string::npos) rest = text.substr(colon);
    }
    // Where char is signed, bytes from 0x80 up are negative and caught by the first comparison;
    // where it is unsigned, the last one catches them. Either way only printable ASCII passes.
    if (read.host.empty() || std::any_of(read.host.begin(), read.host.end(),
                                         [](char c) { return c <= ' ' || c == '/' || c == '@' || c >= 0x7f; }))
        return std::nullopt;
    if (rest.empty()) {
        read.port = default_port;
        return read;
    }
    read.port = rest.substr(1);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(read.port.data(), read.port.data() + read.port.size(), number);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only the
    // end check refuses it. The port is kept as text; the number serves just for the range.
    if (read.port.empty() || error != std::errc() || end != read.port.data() + read.port.size() || number == 0 ||
        number > 65535)
        return std::nullopt;
    return read;
}

result<post_arguments> parse_post_arguments(const std::vector<std::string>& args, const std::string& nntpserver) {
    using namespace post_messages;
    static const command_line::syntax rules{
        .options = {{"--server"}, {"--starttls", false}, {"--plain", false}, {"--cacert"}, {"--user"},
                    {"--netrc"}, {"--keyring"}, {"--fetch", false}, {"--timeout"},
                    {"--in-order", false}, {"--keep"}},
        .long_options_only = true,
        .value_after_equals = true,
        .double_dash_ends_options = true};
    const command_line::parsed line = command_line::parse(args, rules);
    if (line.fault) return failure{report::visible(command_line::misuse_words(*line.fault)), {}};
    const command_line::arguments& given = line.args;
    post_arguments read;
    if (const std::optional<std::string> empty = command_line::first_empty_value(given, rules))
        return failure{fill(value_empty, {*empty}), {}};
    const bool starttls = given.value_of("--starttls").has_value(), plain = given.value_of("--plain").has_value();
    if (starttls && plain) return failure{std::string(starttls_and_plain), {}};
    read.tls = starttls ? tls_mode::starttls : plain ? tls_mode::plain : tls_mode::implicit;

    const std::string server = given.value_of("--server").value_or(nntpserver);
    if (server.empty()) return failure{std::string(no_server), {}};
    const std::optional<server_address> address =
        read_server_address(server, read.tls == tls_mode::implicit ? "563" : "119");
    if (!address) return failure{fill(server_not_address, {report::visible(server)}), {}};
    read.server = *address;

    read.cacert = given.value_of("--cacert").value_or("");
    read.user = given.value_of("--user").value_or("");
    read.netrc = given.value_of("--netrc");
    read.keyring = given.value_of("--keyring").value_or("");
    read.fetch = given.value_of("--fetch").has_value();
    read.in_order = given.value_of("--in-order").has_value();
    read.keep = given.value_of("--keep").value_or("");
    if (!read.keep.empty() && !read.fetch) return failure{std::string(keep_without_fetch), {}};
    if (const std::optional<std::string> timeout = given.value_of("--timeout")) {
        int seconds = 0;
        const auto [end, error] = std::from_chars(timeout->data(), timeout->data() + timeout->size(), seconds);
        if (error != std::errc() || end != timeout->data() + timeout->size() || seconds < 1 || seconds > 86400)
            return failure{std::string(timeout_not_seconds), {}};
        read.timeout_seconds = seconds;
    }
    read.articles = given.operands;
    if (read.articles.empty()) return failure{std::string(no_article), {}};
    if (std::any_of(read.articles.begin(), read.articles.end(), [](const std::string& a) { return a.empty(); }))
        return failure{std::string(empty_article_name), {}};
    return read;
}

}  // namespace quillmar::post
