#include "post/nntp_session.h"

#include "common/ascii.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/report.h"
#include "common/shown_text.h"
#include "post/network_failure.h"
#include "post/nntp_text.h"
#include "post/post_messages.h"

namespace quillmar::post {

using namespace post_messages;

namespace {

// The longest reply line read: RFC 3977 allows 512 bytes; a generous limit
// still stops a server that never ends its line.
constexpr std::size_t reply_limit = 16384;
// The longest article line read back.
constexpr std::size_t article_line_limit = 1 << 20;
// The most a short multi-line reply (CAPABILITIES) may hold.
constexpr std::size_t short_reply_limit = 64 * 1024;

// `message` with the server's reply, shown as text from outside is.
failure refused_with(std::string_view message, std::string_view reply) {
    return {fill(message, {escaped(reply_text(reply))}), {}};
}

}  // namespace

result<std::unique_ptr<nntp_session>> nntp_session::open(const session_settings& settings, bool to_post) {
    const std::string where = server_words(settings.server.host, settings.server.port);
    platform::network_connection::open_failure failed;
    std::unique_ptr<platform::network_connection> connection =
        platform::network_connection::open(settings.server.host, settings.server.port, settings.time_limit, failed);
    if (!connection) {
        failure f = network_failure(failed.what, settings.server.host, settings.server.port, settings.cacert);
        if (failed.refused && settings.tls == tls_mode::implicit)
            f.cause = fill(nothing_answers, {where});
        return f;
    }
    return over(std::move(connection), settings, to_post);
}

nntp_session::nntp_session(std::unique_ptr<platform::network_connection> connection, const session_settings& settings)
    : connection_(std::move(connection)), server_(settings.server), cacert_(settings.cacert),
      where_(server_words(settings.server.host, settings.server.port)), time_limit_(settings.time_limit) {}

result<std::unique_ptr<nntp_session>> nntp_session::over(std::unique_ptr<platform::network_connection> connection,
                                                         const session_settings& settings, bool to_post) {
    std::unique_ptr<nntp_session> session(new nntp_session(std::move(connection), settings));
    if (result<void> ready = session->start(settings, to_post); !ready) return ready.error();
    return session;
}

result<void> nntp_session::start(const session_settings& settings, bool to_post) {
    if (settings.tls == tls_mode::implicit) {
        bool not_tls = false;
        if (platform::network_result<void> tls = connection_->start_tls(settings.cacert, not_tls); !tls) {
            failure f = worded(tls.error());
            if (not_tls)
                f.cause = fill(speaks_no_tls, {where_});
            return f;
        }
    }
    const result<std::string> greeting = reply();
    if (!greeting) return greeting.error();
    const int code = reply_code(*greeting);
    if (code == 201 && to_post) return refused_with(no_posts, *greeting);
    if (code != 200 && code != 201) return refused_with(does_not_serve, *greeting);

    if (result<void> read = read_capabilities(); !read) return read;
    if (lists("MODE-READER")) {
        const result<std::string> mode = command("MODE READER");
        if (!mode) return mode.error();
        const int mode_code = reply_code(*mode);
        if (mode_code == 201 && to_post) return refused_with(no_posts, *mode);
        if (mode_code != 200 && mode_code != 201) return refused_with(mode_reader_failed, *mode);
        if (result<void> read = read_capabilities(); !read) return read;
    }
    if (settings.tls == tls_mode::starttls) {
        const result<std::string> go = command("STARTTLS");
        if (!go) return go.error();
        if (reply_code(*go) != 382) return refused_with(starttls_refused, *go);
        // What came in clear after the go-ahead would be read as if it came
        // inside TLS: a server (or whoever sits between) could answer
        // commands not yet sent.
        if (connection_->has_unread())
            return failure{std::string(data_before_handshake), std::string(clear_after_go_ahead)};
        bool not_tls = false;
        if (platform::network_result<void> tls = connection_->start_tls(settings.cacert, not_tls); !tls)
            return worded(tls.error());
        if (result<void> read = read_capabilities(); !read) return read;
    }
    if (settings.login) {
        // Whatever the server offers, a password never goes over a
        // connection without TLS.
        if (!connection_->is_tls())
            return failure{messages::fill(messages::network::password_without_tls, {where_}), {}};
        const result<std::string> user = command("AUTHINFO USER " + settings.login->login);
        if (!user) return user.error();
        int user_code = reply_code(*user);
        if (user_code == 381) {
            const result<std::string> pass = command("AUTHINFO PASS " + settings.login->password);
            if (!pass) return pass.error();
            if (reply_code(*pass) != 281) return refused_with(login_refused, *pass);
        } else if (user_code != 281) {
            return refused_with(login_refused, *user);
        }
        if (result<void> read = read_capabilities(); !read) return read;
    }
    return {};
}

result<std::string> nntp_session::reply() {
    platform::network_result<std::string> line =
        connection_->read_line(reply_limit, platform::network_connection::clock::now() + time_limit_);
    if (!line) return worded(line.error());
    if (reply_code(*line) == 0) return failure{fill(not_nntp, {where_, escaped(reply_text(*line))}), {}};
    return std::move(*line);
}

result<std::string> nntp_session::command(const std::string& line) {
    if (result<void> sent = send(line + "\r\n"); !sent) return sent.error();
    return reply();
}

result<void> nntp_session::read_capabilities() {
    const result<std::string> listed = command("CAPABILITIES");
    if (!listed) return listed.error();
    if (reply_code(*listed) != 101) {
        capabilities_.reset();
        return {};
    }
    result<std::string> lines = multi_line(reply_limit, short_reply_limit, "CAPABILITIES");
    if (!lines) return lines.error();
    capabilities_ = std::move(*lines);
    return {};
}

result<std::string> nntp_session::multi_line(std::size_t line_limit, std::size_t size_limit, std::string_view verb) {
    using clock = platform::network_connection::clock;
    const clock::time_point whole = clock::now() + 10 * time_limit_;
    std::string text;
    for (;;) {
        const platform::network_result<std::string> line =
            connection_->read_line(line_limit, std::min(clock::now() + time_limit_, whole));
        if (!line) {
            if (clock::now() < whole) return worded(line.error());
            return failure{fill(reply_not_ended, {where_, verb, std::to_string(10 * time_limit_.count())}), {}};
        }
        const std::optional<std::string_view> content = unstuffed_line(*line);
        if (!content) return text;
        if (content->size() > size_limit - text.size())
            return failure{fill(reply_too_large, {where_, std::to_string(size_limit), verb}), {}};
        text += *content;
    }
}

bool nntp_session::lists(std::string_view capability) const {
    if (!capabilities_) return false;
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(*capabilities_, pos)).empty();) {
        // Only the first word is compared: "AUTHINFO USER" counts as "AUTHINFO". Without a space,
        // find gives npos and substr keeps the whole line.
        const std::string_view label = without_line_end(line).substr(0, without_line_end(line).find(' '));
        if (equal_ignoring_case(label, capability)) return true;
    }
    return false;
}

post_outcome nntp_session::post(std::string_view article) {
    const result<std::string> go = command("POST");
    if (!go) return {post_outcome::lost, go.error().line, go.error().cause};
    if (const int code = reply_code(*go); code != 340)
        return {post_outcome::refused, std::string(reply_text(*go)),
                code == 480 ? std::string(wants_login) : ""};
    if (result<void> sent = send(wire_article(article)); !sent)
        return {post_outcome::lost, sent.error().line, sent.error().cause};
    const result<std::string> done = reply();
    if (!done) return {post_outcome::lost, done.error().line, done.error().cause};
    return {reply_code(*done) == 240 ? post_outcome::posted : post_outcome::refused, std::string(reply_text(*done)), ""};
}

result<std::string> nntp_session::fetch(std::string_view message_id, std::size_t size_limit) {
    const result<std::string> found = command("ARTICLE " + std::string(message_id));
    if (!found) return found.error();
    if (reply_code(*found) != 220) return refused_with(not_given_back, *found);
    return multi_line(article_line_limit, size_limit, "ARTICLE");
}

void nntp_session::quit() {
    if (connection_->send("QUIT\r\n")) (void)reply();
}

result<void> nntp_session::send(std::string_view bytes) {
    if (platform::network_result<void> sent = connection_->send(bytes); !sent) return worded(sent.error());
    return {};
}

failure nntp_session::worded(const platform::network_fault& fault) const {
    return network_failure(fault, server_.host, server_.port, cacert_);
}

}  // namespace quillmar::post
