#include "post/post_arguments.h"

#include <gtest/gtest.h>

namespace quillmar::post {
namespace {

TEST(ServerAddress, ReadsHostPortAndBracketedIpv6) {
    struct row {
        std::string text, host, port;
    };
    // Rows without a port expect 563, the default passed in below. The brackets are gone from the
    // IPv6 hosts, and 65535 is the highest port taken.
    const row rows[] = {
        {"news.example.org", "news.example.org", "563"},
        {"news.example.org:119", "news.example.org", "119"},
        {"127.0.0.1:65535", "127.0.0.1", "65535"},
        {"[::1]:5630", "::1", "5630"},
        {"[2001:db8::7]", "2001:db8::7", "563"},
    };
    for (const row& r : rows) {
        const std::optional<server_address> read = read_server_address(r.text, "563");
        ASSERT_TRUE(read) << r.text;
        EXPECT_EQ(read->host, r.host) << r.text;
        EXPECT_EQ(read->port, r.port) << r.text;
    }
    // Covers both sides of the port range (0 and 65536), a bare IPv6 address, whose colons leave
    // the port unclear, and brackets that are unclosed, empty, followed by text or around a plain
    // name.
    for (const std::string bad : {"", ":119", "host:", "host:0", "host:65536", "host:12x", "::1", "::1:119",
                                  "[::1", "[]:119", "[::1]x", "[host]:119", "a b", "user@host", "host:-1"})
        EXPECT_FALSE(read_server_address(bad, "563")) << bad;
}

TEST(PostArguments, ReadsEveryOption) {
    const result<post_arguments> read = parse_post_arguments(
        {"--server=news.example.org:5630", "--starttls", "--cacert", "ca.pem", "--user", "ann", "--netrc", "none",
         "--keyring", "keys.gpg", "--fetch", "--timeout", "5", "--in-order", "a.txt", "--", "--b.txt"},
        "ignored.example.org");
    ASSERT_TRUE(read) << read.error().line;
    EXPECT_EQ(read->server.host, "news.example.org");
    EXPECT_EQ(read->server.port, "5630");
    EXPECT_EQ(read->tls, tls_mode::starttls);
    EXPECT_EQ(read->cacert, "ca.pem");
    EXPECT_EQ(read->user, "ann");
    EXPECT_EQ(read->netrc, "none");
    EXPECT_EQ(read->keyring, "keys.gpg");
    EXPECT_TRUE(read->fetch);
    EXPECT_TRUE(read->in_order);
    EXPECT_EQ(read->timeout_seconds, 5);
    EXPECT_EQ(read->articles, (std::vector<std::string>{"a.txt", "--b.txt"}));
}

TEST(PostArguments, TheServerAndItsPortFollowTheTlsMode) {
    struct row {
        std::vector<std::string> args;
        std::string nntpserver, host, port;
        tls_mode tls;
    };
    // The first three rows differ in mode and so in default port: 563 for implicit TLS, 119 for
    // the other two. The last names port 1190, which the mode must not override.
    const row rows[] = {
        {{"a"}, "news.example.org", "news.example.org", "563", tls_mode::implicit},
        {{"--starttls", "a"}, "news.example.org", "news.example.org", "119", tls_mode::starttls},
        {{"--plain", "a"}, "localhost", "localhost", "119", tls_mode::plain},
        {{"--server", "other:1190", "a"}, "news.example.org", "other", "1190", tls_mode::implicit},
    };
    for (const row& r : rows) {
        const result<post_arguments> read = parse_post_arguments(r.args, r.nntpserver);
        ASSERT_TRUE(read) << read.error().line;
        EXPECT_EQ(read->server.host, r.host);
        EXPECT_EQ(read->server.port, r.port);
        EXPECT_EQ(read->tls, r.tls);
        // An absent option stays unset, which is distinct from the text "none".
        EXPECT_EQ(read->netrc, std::nullopt);
        EXPECT_EQ(read->timeout_seconds, 60);
    }
}

TEST(PostArguments, UsageErrorsSayWhatIsWrong) {
    struct row {
        std::vector<std::string> args;
        std::string nntpserver, why;
    };
    const row rows[] = {
        {{"a"}, "", "no server: give --server or set NNTPSERVER"},
        {{"--server", "x"}, "", "no article to post"},
        {{"--starttls", "--plain", "a"}, "x", "--starttls and --plain exclude each other"},
        {{"--server", "x:y", "a"}, "", "the server x:y is not HOST, HOST:PORT or [IPv6]:PORT"},
        {{"--timeout", "0", "a"}, "x", "--timeout takes whole seconds from 1 to 86400"},
        {{"--timeout", "5s", "a"}, "x", "--timeout takes whole seconds from 1 to 86400"},
        {{"--password", "p", "a"}, "x", "unknown option --password"},
        {{"--fetch=yes", "a"}, "x", "--fetch takes no value"},
        {{"a", "--netrc"}, "x", "--netrc needs a value"},
        {{"--netrc=", "a"}, "x", "--netrc needs a value that is not empty"},
        {{"--user", "a", "--user", "b", "a"}, "x", "--user given twice"},
        {{""}, "x", "an article's name is empty"},
        // What the user typed is quoted with its control characters shown.
        {{"a"}, "news\x1b[2J:119", "the server news^[[2J:119 is not HOST, HOST:PORT or [IPv6]:PORT"},
        {{"--pass\rword", "a"}, "x", "unknown option --pass^Mword"},
    };
    for (const row& r : rows) {
        const result<post_arguments> read = parse_post_arguments(r.args, r.nntpserver);
        ASSERT_FALSE(read) << r.why;
        EXPECT_EQ(read.error().line, r.why);
    }
}

}  // namespace
}  // namespace quillmar::post
