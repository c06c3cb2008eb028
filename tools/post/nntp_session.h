// One conversation with a news server (RFC 3977, 4642, 4643): the greeting,
// the server's capabilities (read again after MODE READER, STARTTLS and
// AUTHINFO, which change them), MODE READER where the server lists it,
// STARTTLS, AUTHINFO USER/PASS, then POST or ARTICLE as often as asked, and
// QUIT. A password is sent only over TLS.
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
    std::string cacert;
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

    post_outcome post(std::string_view article);
    // Whether the server has the article with this message-ID (STAT): its
    // reply when it has (223), nothing when it has not; a failure when the
    // connection fails.
    result<std::optional<std::string>> stat(std::string_view message_id);
    // The article with this message-ID, as the server gives it back (its
    // lines as sent, CR LF and all, the doubled dots undone); a failure
    // quoting the server's reply when it has none.
    result<std::string> fetch(std::string_view message_id);
    // QUIT, its reply read; what fails is not reported.
    void quit();

private:
    explicit nntp_session(std::unique_ptr<platform::network_connection> connection, std::string where)
        : connection_(std::move(connection)), where_(std::move(where)) {}
    result<std::string> command(const std::string& line);
    result<std::string> reply();
    result<void> read_capabilities();
    result<void> start(const session_settings& settings, bool to_post);
    bool lists(std::string_view capability) const;

    std::unique_ptr<platform::network_connection> connection_;
    std::string where_;
    std::optional<std::string> capabilities_; // one per line, as listed; nothing when the server has none
};

}  // namespace quillmar::post
