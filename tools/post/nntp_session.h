// One conversation with a news server (RFC 3977, 4642, 4643): the greeting,
// the server's capabilities (read again after MODE READER, STARTTLS and
// AUTHINFO, which change them), MODE READER where the server lists it,
// STARTTLS, AUTHINFO USER/PASS, then POST or ARTICLE as often as asked, and
// QUIT. A password is sent only over TLS. Each reply line must be whole
// within the time limit of the command or the line before it, a multi-line
// reply within ten times the limit, and a multi-line reply is bounded in
// size too.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/network.h"
#include "post/netrc.h"
#include "post/post_arguments.h"

namespace quillmar::post {

struct session_settings {
    server_address server;
    tls_mode tls = tls_mode::implicit;
    platform::ca_certificates cacert;
    std::optional<credentials> login;
    std::chrono::seconds time_limit{60};
};

// How posting one article went. `reply` is the server's reply (posted,
// refused) or why the connection failed (lost).
struct post_outcome {
    enum kind { posted, refused, lost } what = lost;
    std::string reply;
    std::string cause; // for standard error; may be empty
};

class nntp_session {
public:
    // Connects and makes the session ready. `to_post`: a greeting that
    // forbids posting (201) is a failure.
    static result<std::unique_ptr<nntp_session>> open(const session_settings& settings, bool to_post);
    // The same over a connection already made to settings.server.
    static result<std::unique_ptr<nntp_session>> over(std::unique_ptr<platform::network_connection> connection,
                                                      const session_settings& settings, bool to_post);

    post_outcome post(std::string_view article);
    // Whether the server has the article with this message-ID (STAT): its
    // reply when it has (223), nothing when it has not; a failure when the
    // connection fails.
    result<std::optional<std::string>> stat(std::string_view message_id);
    // The article with this message-ID, as the server gives it back (its
    // lines as sent, CR LF and all, the doubled dots undone); a failure
    // quoting the server's reply when it has none, and once it comes to more
    // than `size_limit` bytes.
    result<std::string> fetch(std::string_view message_id, std::size_t size_limit);
    // QUIT, its reply read; what fails is not reported.
    void quit();

private:
    nntp_session(std::unique_ptr<platform::network_connection> connection, const session_settings& settings);
    result<std::string> command(const std::string& line);
    result<void> send(std::string_view bytes);
    // The words of a fault of the connection.
    failure worded(const platform::network_fault& fault) const;
    result<std::string> reply();
    // The rest of a multi-line reply to `verb`, its lines unstuffed, up to
    // the closing "."; a failure once it comes to more than `size_limit`
    // bytes, or is not whole ten times the time limit after it began.
    result<std::string> multi_line(std::size_t line_limit, std::size_t size_limit, std::string_view verb);
    result<void> read_capabilities();
    result<void> start(const session_settings& settings, bool to_post);
    bool lists(std::string_view capability) const;

    std::unique_ptr<platform::network_connection> connection_;
    server_address server_;
    platform::ca_certificates cacert_;
    std::string where_;
    std::chrono::seconds time_limit_;
    std::optional<std::string> capabilities_; // one per line, as listed; nothing when the server has none
};

}  // namespace quillmar::post
