#include "post/nntp_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quillmar::post {
namespace {

// What the client did over a scripted connection, kept past the session.
struct transcript {
    std::string sent;
    bool tls_started = false;
};

// A server that answers by script: the greeting is there from the start,
// and each thing the client sends brings the next answer, whatever was
// sent (the test compares what was sent). An answer may hold several lines,
// or more than the reply the client waits for; nothing is left once the
// script has run out, which reads as a closed connection.
class scripted_server final : public platform::network_connection {
public:
    scripted_server(std::string greeting, std::vector<std::string> answers, transcript& kept,
                    bool speaks_tls = true)
        : network_connection("news.example.org"), answers_(answers.begin(), answers.end()), kept_(kept),
          speaks_tls_(speaks_tls) {
        received_ = std::move(greeting);
    }

    platform::network_result<void> start_tls(const platform::ca_certificates&, bool& not_tls) override {
        not_tls = !speaks_tls_;
        if (!speaks_tls_)
            return platform::network_fault{platform::network_fault_kind::handshake_failed,
                                           platform::network_reason::system, "the server speaks no TLS"};
        kept_.tls_started = true;
        return {};
    }
    bool is_tls() const override { return kept_.tls_started; }
    bool has_unread() override { return !received_.empty(); }

    platform::network_result<void> send(std::string_view bytes) override {
        kept_.sent += bytes;
        if (!answers_.empty()) {
            received_ += answers_.front();
            answers_.pop_front();
        }
        return {};
    }

    platform::network_result<std::string> read_line(std::size_t limit, clock::time_point) override {
        if (std::optional<platform::network_result<std::string>> line = received_line(limit)) return std::move(*line);
        return platform::network_fault{platform::network_fault_kind::closed};
    }

private:
    std::deque<std::string> answers_;
    transcript& kept_;
    bool speaks_tls_;
};

session_settings settings_with(tls_mode tls, bool login = false) {
    session_settings settings;
    settings.server = {"news.example.org", "119"};
    settings.tls = tls;
    if (login) settings.login = credentials{"poster", "secret"};
    return settings;
}

const std::string no_capabilities = "500 What?\r\n";
const std::string reader_only = "101 Capability list:\r\nVERSION 2\r\nREADER\r\n.\r\n";
const std::string with_mode_reader = "101 Capability list:\r\nVERSION 2\r\nMODE-READER\r\n.\r\n";

// The failure's line, or "" for a session made ready.
std::string outcome_of(const result<std::unique_ptr<nntp_session>>& session) {
    return session ? "" : session.error().line;
}

TEST(NntpSession, StartsAsTheServerAndTheSettingsAsk) {
    struct row {
        const char* what;
        session_settings settings;
        bool to_post;
        std::string greeting;
        std::vector<std::string> answers;
        std::string sent;    // everything the client sent
        std::string failed;  // the failure's line; "" when the session is ready
        std::string cause = "";
        bool tls = false;    // TLS started
        bool speaks_tls = true;
    };
    std::string long_list; // 70 lines of 1,000 bytes
    for (int i = 0; i < 70; ++i) long_list += "X-" + std::string(996, 'x') + "\r\n";
    const row rows[] = {
        {"a reader server, plain", settings_with(tls_mode::plain), true, "200 ready\r\n", {reader_only},
         "CAPABILITIES\r\n", ""},
        {"no CAPABILITIES: no MODE READER either", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {no_capabilities}, "CAPABILITIES\r\n", ""},
        // MODE READER changes the capabilities: they are read again.
        {"MODE-READER listed", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {with_mode_reader, "200 reader\r\n", reader_only}, "CAPABILITIES\r\nMODE READER\r\nCAPABILITIES\r\n", ""},
        {"the label is matched whatever its case", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {"101 list\r\nmode-reader\r\n.\r\n", "200 reader\r\n", reader_only},
         "CAPABILITIES\r\nMODE READER\r\nCAPABILITIES\r\n", ""},
        {"a capability that only begins with MODE-READER", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {"101 list\r\nMODE-READERS\r\n.\r\n"}, "CAPABILITIES\r\n", ""},
        {"posting forbidden, to post", settings_with(tls_mode::plain), true, "201 no posting\r\n", {}, "",
         "the server does not take posts: 201 no posting"},
        {"posting forbidden, to fetch", settings_with(tls_mode::plain), false, "201 no posting\r\n",
         {reader_only}, "CAPABILITIES\r\n", ""},
        {"posting forbidden after MODE READER", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {with_mode_reader, "201 read only\r\n"}, "CAPABILITIES\r\nMODE READER\r\n",
         "the server does not take posts: 201 read only"},
        {"MODE READER refused", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {with_mode_reader, "502 no\r\n"}, "CAPABILITIES\r\nMODE READER\r\n", "MODE READER failed: 502 no"},
        {"a server that does not serve", settings_with(tls_mode::plain), true, "400 go away\r\n", {}, "",
         "the server does not serve: 400 go away"},
        {"a greeting that is no reply", settings_with(tls_mode::plain), true, "hello\x1b[2J\r\n", {}, "",
         "news.example.org:119 gave no NNTP reply: hello\\x1B[2J"},
        {"closed before the greeting", settings_with(tls_mode::plain), true, "", {}, "",
         "news.example.org:119 closed the connection"},
        {"a capability list that never ends", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {"101 list\r\nVERSION 2\r\n"}, "CAPABILITIES\r\n", "news.example.org:119 closed the connection"},
        {"a capability list over its bound", settings_with(tls_mode::plain), true, "200 ready\r\n",
         {"101 list\r\n" + long_list + ".\r\n"}, "CAPABILITIES\r\n",
         "news.example.org:119 sent more than 65536 bytes in reply to CAPABILITIES"},
        // Implicit TLS starts before the greeting.
        {"implicit TLS", settings_with(tls_mode::implicit), true, "200 ready\r\n", {reader_only},
         "CAPABILITIES\r\n", "", "", true},
        {"implicit TLS to a server without it", settings_with(tls_mode::implicit), true, "200 ready\r\n", {}, "",
         "the TLS handshake with news.example.org:119 failed: the server speaks no TLS",
         "news.example.org:119 does not speak TLS; if it takes STARTTLS, give --starttls; without TLS, --plain",
         false, false},
        // STARTTLS changes the capabilities too.
        {"STARTTLS", settings_with(tls_mode::starttls), true, "200 ready\r\n",
         {reader_only, "382 go ahead\r\n", reader_only}, "CAPABILITIES\r\nSTARTTLS\r\nCAPABILITIES\r\n", "", "",
         true},
        {"STARTTLS refused", settings_with(tls_mode::starttls), true, "200 ready\r\n",
         {reader_only, "580 cannot\r\n"}, "CAPABILITIES\r\nSTARTTLS\r\n", "the server refused STARTTLS: 580 cannot"},
        // Bytes in clear after the go-ahead would pass for replies inside TLS.
        {"a reply sent ahead of the handshake", settings_with(tls_mode::starttls), true, "200 ready\r\n",
         {reader_only, "382 go ahead\r\n281 logged in\r\n"}, "CAPABILITIES\r\nSTARTTLS\r\n",
         "the server sent data before the TLS handshake",
         "replies sent in clear after 382 could pass for replies inside TLS; nothing more was sent"},
        // A password goes only over TLS, whatever the server offers.
        {"a login without TLS", settings_with(tls_mode::plain, true), true, "200 ready\r\n", {reader_only},
         "CAPABILITIES\r\n", "a password would be sent to news.example.org:119 without TLS"},
        {"a login over TLS", settings_with(tls_mode::implicit, true), true, "200 ready\r\n",
         {reader_only, "381 password\r\n", "281 welcome\r\n", reader_only},
         "CAPABILITIES\r\nAUTHINFO USER poster\r\nAUTHINFO PASS secret\r\nCAPABILITIES\r\n", "", "", true},
        {"a login that needs no password", settings_with(tls_mode::implicit, true), true, "200 ready\r\n",
         {reader_only, "281 welcome\r\n", reader_only}, "CAPABILITIES\r\nAUTHINFO USER poster\r\nCAPABILITIES\r\n",
         "", "", true},
        {"the user refused", settings_with(tls_mode::implicit, true), true, "200 ready\r\n",
         {reader_only, "481 who?\r\n"}, "CAPABILITIES\r\nAUTHINFO USER poster\r\n",
         "the server refused the login: 481 who?", "", true},
        {"the password refused", settings_with(tls_mode::implicit, true), true, "200 ready\r\n",
         {reader_only, "381 password\r\n", "481 no\r\n"},
         "CAPABILITIES\r\nAUTHINFO USER poster\r\nAUTHINFO PASS secret\r\n", "the server refused the login: 481 no",
         "", true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        transcript kept;
        auto server = std::make_unique<scripted_server>(c.greeting, c.answers, kept, c.speaks_tls);
        const result<std::unique_ptr<nntp_session>> session =
            nntp_session::over(std::move(server), c.settings, c.to_post);
        EXPECT_EQ(outcome_of(session), c.failed);
        EXPECT_EQ(session ? "" : session.error().cause, c.cause);
        EXPECT_EQ(kept.sent, c.sent);
        EXPECT_EQ(kept.tls_started, c.tls);
    }
}

// A session over the plain connection, made ready with a reader server's
// greeting and capabilities; `answers` come after.
std::unique_ptr<nntp_session> ready_session(std::vector<std::string> answers, transcript& kept) {
    answers.insert(answers.begin(), reader_only);
    result<std::unique_ptr<nntp_session>> session = nntp_session::over(
        std::make_unique<scripted_server>("200 ready\r\n", std::move(answers), kept), settings_with(tls_mode::plain),
        true);
    if (!session) return nullptr;
    kept.sent.clear();
    return std::move(*session);
}

TEST(NntpSession, PostsTheArticleDotStuffedAndTellsHowItWent) {
    // A body line that begins with a dot, and no line end at the end.
    const std::string article = "Newsgroups: a.b\nSubject: s\n\n.hidden\nlast";
    const std::string wire = "Newsgroups: a.b\r\nSubject: s\r\n\r\n..hidden\r\nlast\r\n.\r\n";
    struct row {
        const char* what;
        std::vector<std::string> answers;
        std::string sent;
        post_outcome::kind outcome;
        std::string reply, cause = "";
    };
    const row rows[] = {
        {"posted", {"340 send it\r\n", "240 <1@x> posted\r\n"}, "POST\r\n" + wire, post_outcome::posted,
         "240 <1@x> posted"},
        {"refused after the article", {"340 send it\r\n", "441 duplicate\r\n"}, "POST\r\n" + wire,
         post_outcome::refused, "441 duplicate"},
        {"posting not allowed", {"440 no posting\r\n"}, "POST\r\n", post_outcome::refused, "440 no posting"},
        {"a login wanted", {"480 login first\r\n"}, "POST\r\n", post_outcome::refused, "480 login first",
         "the server wants a login first: give it in the netrc file (see --netrc)"},
        {"lost before the go-ahead", {}, "POST\r\n", post_outcome::lost,
         "news.example.org:119 closed the connection"},
        {"lost after the article", {"340 send it\r\n"}, "POST\r\n" + wire, post_outcome::lost,
         "news.example.org:119 closed the connection"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        transcript kept;
        std::unique_ptr<nntp_session> session = ready_session(c.answers, kept);
        ASSERT_TRUE(session);
        const post_outcome posted = session->post(article);
        EXPECT_EQ(posted.what, c.outcome);
        EXPECT_EQ(posted.reply, c.reply);
        EXPECT_EQ(posted.cause, c.cause);
        EXPECT_EQ(kept.sent, c.sent);
    }
}

TEST(NntpSession, FetchesTheArticleUnstuffedWithinItsBound) {
    struct row {
        const char* what;
        std::vector<std::string> answers;
        std::size_t size_limit;
        std::string fetched; // or the failure's line
        bool found;
    };
    const std::string served = "220 0 <1@x>\r\nSubject: s\r\n\r\n..hidden\r\n.\r\n";
    const row rows[] = {
        {"given back", {served}, 1000, "Subject: s\r\n\r\n.hidden\r\n", true},
        {"exactly at its bound", {served}, 23, "Subject: s\r\n\r\n.hidden\r\n", true},
        {"one byte over its bound", {served}, 22,
         "news.example.org:119 sent more than 22 bytes in reply to ARTICLE", false},
        {"not there", {"430 no such article\r\n"}, 1000, "the server did not give it back: 430 no such article",
         false},
        {"cut off", {"220 0 <1@x>\r\nSubject: s\r\n"}, 1000, "news.example.org:119 closed the connection", false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        transcript kept;
        std::unique_ptr<nntp_session> session = ready_session(c.answers, kept);
        ASSERT_TRUE(session);
        const result<std::string> fetched = session->fetch("<1@x>", c.size_limit);
        EXPECT_EQ(kept.sent, "ARTICLE <1@x>\r\n");
        ASSERT_EQ(bool(fetched), c.found);
        EXPECT_EQ(fetched ? *fetched : fetched.error().line, c.fetched);
    }
}

TEST(NntpSession, StatTellsWhetherTheServerHasTheArticle) {
    struct row {
        const char* what;
        std::vector<std::string> answers;
        std::optional<std::string> found;
        std::string failed = "";
    };
    const row rows[] = {
        {"there", {"223 0 <1@x>\r\n"}, "223 0 <1@x>"},
        {"not there", {"430 no such article\r\n"}, std::nullopt},
        // A server without STAT refuses a second copy on POST anyway.
        {"STAT unknown", {"500 what?\r\n"}, std::nullopt},
        {"lost", {}, std::nullopt, "news.example.org:119 closed the connection"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        transcript kept;
        std::unique_ptr<nntp_session> session = ready_session(c.answers, kept);
        ASSERT_TRUE(session);
        const result<std::optional<std::string>> there = session->stat("<1@x>");
        EXPECT_EQ(kept.sent, "STAT <1@x>\r\n");
        ASSERT_EQ(bool(there), c.failed.empty());
        if (there)
            EXPECT_EQ(*there, c.found);
        else
            EXPECT_EQ(there.error().line, c.failed);
    }
}

TEST(NntpSession, QuitSaysQuit) {
    transcript kept;
    std::unique_ptr<nntp_session> session = ready_session({"205 bye\r\n"}, kept);
    ASSERT_TRUE(session);
    session->quit();
    EXPECT_EQ(kept.sent, "QUIT\r\n");
}

}  // namespace
}  // namespace quillmar::post
