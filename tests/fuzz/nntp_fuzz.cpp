// quillmar-post's NNTP session against a server that sends anything: a
// stand-in connection serves the input as the server's bytes and keeps
// what the client sends. The first byte chooses the session (bits 0-1: TLS
// from the start, STARTTLS, none; bit 2: a login; bit 3: fetch instead of
// post; bit 4: the server never stops, sending its last piece again and
// again); the rest is the server's bytes, a NUL byte ending each piece that
// one read receives. Properties: in the TLS modes, no AUTHINFO line goes
// before TLS has started; TLS never starts with bytes of the server unread (they would
// pass for replies inside TLS); what the client keeps stays bounded however
// much the server sends; and an article served back exactly as it was
// posted is intact.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "post/intact.h"
#include "post/nntp_session.h"

namespace {

using namespace quillmar;
using quillmar::post::nntp_session;

// What the client did over a stand-in connection, kept past the session.
struct record {
    std::string sent;
    std::size_t served_since_send = 0, most_served = 0;
};

class stand_in final : public platform::network_connection {
public:
    // `tls_modes`: the session is to start TLS, and no login may go before.
    stand_in(std::vector<std::string_view> pieces, bool endless, bool tls_modes, record& kept)
        : network_connection("news.example.org"), pieces_(std::move(pieces)), endless_(endless),
          tls_modes_(tls_modes), kept_(kept) {}

    platform::network_result<void> start_tls(const platform::ca_certificates&, bool& not_tls) override {
        not_tls = false;
        FUZZ_CHECK(!has_unread());
        tls_ = true;
        return {};
    }
    bool is_tls() const override { return tls_; }
    bool has_unread() override { return !received_.empty(); }

    platform::network_result<void> send(std::string_view bytes) override {
        FUZZ_CHECK(!tls_modes_ || tls_ || !bytes.starts_with("AUTHINFO"));
        kept_.sent += bytes;
        kept_.served_since_send = 0;
        return {};
    }

    platform::network_result<std::string> read_line(std::size_t limit, clock::time_point) override {
        for (;;) {
            if (std::optional<platform::network_result<std::string>> line = received_line(limit)) return std::move(*line);
            std::string_view piece;
            if (next_ < pieces_.size()) piece = pieces_[next_++];
            else if (endless_ && !pieces_.empty()) piece = pieces_.back();
            if (piece.empty()) return fault(platform::network_fault_kind::closed, platform::network_reason::system);
            // A server that never stops fills each read as a real one would.
            std::size_t times = next_ < pieces_.size() || !endless_ ? 1 : std::max<std::size_t>(1, 16384 / piece.size());
            for (; times > 0; --times) {
                received_ += piece;
                kept_.served_since_send += piece.size();
            }
            kept_.most_served = std::max(kept_.most_served, kept_.served_since_send);
        }
    }

private:
    std::vector<std::string_view> pieces_;
    std::size_t next_ = 0;
    bool endless_;
    bool tls_modes_;
    bool tls_ = false;
    record& kept_;
};

std::vector<std::string_view> pieces_of(std::string_view bytes) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        pieces.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

post::session_settings settings_for(std::uint8_t choice) {
    post::session_settings settings;
    settings.server = {"news.example.org", "563"};
    const int mode = choice & 3;
    settings.tls = mode == 0 ? post::tls_mode::implicit : mode == 2 ? post::tls_mode::plain : post::tls_mode::starttls;
    if (choice & 4) settings.login = post::credentials{"poster", "secret"};
    return settings;
}

// The session over the stand-in, as the input chooses, and its bound.
void converse(std::uint8_t choice, std::string_view server_bytes) {
    const std::string article = "From: a@example.org\r\nNewsgroups: a.b\r\nSubject: s\r\n"
                                "Message-ID: <1@example.org>\r\n\r\nbody\r\n";
    const std::size_t article_limit = 2 * article.size() + (1 << 20);
    record seen;
    const bool tls_modes = (choice & 3) != 2;
    auto connection = std::make_unique<stand_in>(pieces_of(server_bytes), (choice & 16) != 0, tls_modes, seen);
    const bool fetching = (choice & 8) != 0;
    result<std::unique_ptr<nntp_session>> session = nntp_session::over(std::move(connection), settings_for(choice), !fetching);
    if (session) {
        if (fetching) {
            const result<std::string> fetched = (*session)->fetch("<1@example.org>", article_limit);
            if (fetched) FUZZ_CHECK(fetched->size() <= article_limit);
        } else {
            (void)(*session)->post(article);
        }
        (*session)->quit();
    }
    // What one reply may bring in: the largest of the bounds, the longest
    // line, and one read's worth beyond it.
    const std::size_t bound = article_limit + (1 << 20) + 2 * 16384 + server_bytes.size();
    FUZZ_CHECK(seen.most_served <= bound);
}

// The input as an article: posted over a plain session, then served back
// as the client sent it, it comes back intact. Its lines are data, whatever
// they say (a line "AUTHINFO ..." of the body is no command).
void served_back(std::string_view article) {
    post::session_settings settings = settings_for(2);
    record poster;
    auto posting = std::make_unique<stand_in>(
        std::vector<std::string_view>{"200 ready\r\n", "500 no\r\n", "340 send it\r\n", "240 <1@x> ok\r\n", "205 bye\r\n"},
        false, false, poster);
    result<std::unique_ptr<nntp_session>> session = nntp_session::over(std::move(posting), settings, true);
    FUZZ_CHECK(session);
    FUZZ_CHECK((*session)->post(article).what == post::post_outcome::posted);
    const std::size_t post_command = poster.sent.find("POST\r\n");
    FUZZ_CHECK(post_command != std::string::npos);
    const std::string wire = "220 0 <1@x>\r\n" + poster.sent.substr(post_command + 6);
    record fetcher;
    auto fetching =
        std::make_unique<stand_in>(std::vector<std::string_view>{"200 ready\r\n", "500 no\r\n", wire}, false, false, fetcher);
    result<std::unique_ptr<nntp_session>> again = nntp_session::over(std::move(fetching), settings, false);
    FUZZ_CHECK(again);
    const result<std::string> fetched = (*again)->fetch("<1@x>", 2 * article.size() + (1 << 20));
    FUZZ_CHECK(fetched);
    FUZZ_CHECK(post::compare_fetched(article, *fetched).difference.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    converse(data[0], rest);
    served_back(rest);
    return 0;
}
