// quillmar-post as built for this machine, and quillmar-post.exe under Wine
// (tests/windows/run.sh sets QUILLMAR_E2E_POST and QUILLMAR_E2E_RUNNER): usage
// errors, what is refused before anything is sent, a server that is not
// there or will not start TLS (a few lines of NNTP on 127.0.0.1 in the test),
// and, as root, posting to Cyrus nntpd over TLS with a CA given by --cacert
// and the password from a netrc file.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "hostile_server.h"
#include "news_server.h"
#include "sandbox.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;


run_options post_program() {
    run_options options;
    options.program = from_env("QUILLMAR_E2E_POST", QUILLMAR_POST);
    return options;
}

// The text as the program writes it to standard error: under Wine with CR LF.
std::string without_cr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// A general article (no Control header, so no signature is needed), dated
// now, with a Message-ID no other run has used.
std::string general_article(const sandbox& box, const std::string& group = "larkspur.test") {
    static unsigned serial = 0;
    // Short, as quillmar-control makes them: Cyrus nntpd 3.6 was seen to
    // loop for good on a POST whose Message-ID had a long run of digits.
    const std::string id = "<pa." + std::to_string(getpid()) + "." + std::to_string(++serial) + "@larkspur.test>";
    std::string date = box.run_command({"date", "-R"}, {}).out;
    if (!date.empty() && date.back() == '\n') date.pop_back();
    return "From: a@larkspur.test\nNewsgroups: " + group + "\nSubject: hello\nMessage-ID: " + id + "\nDate: " + date +
           "\n\nHello.\n";
}

// A run that ended with 1 and wrote one line: `line` itself where `whole`,
// else a line that begins with it, where the rest is the TLS library's or the
// system's words.
void expect_one_line(const run_result& run, const std::string& line, bool whole) {
    const std::string out = without_cr(run.out);
    if (whole)
        EXPECT_EQ(out, line) << run.err;
    else
        EXPECT_TRUE(out.starts_with(line)) << out << run.err;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_EQ(run.status, 1);
}

std::string message_id_of(const std::string& article) {
    const std::size_t at = article.find("\nMessage-ID: ") + 13;
    return article.substr(at, article.find('\n', at) - at);
}

// A port on 127.0.0.1 where nothing listens: one the system gave a
// listening socket, closed again.
std::string unused_server() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
    close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

TEST(PostAnywhere, UsageErrorsExitTwoWithTheReasonAndTheUsage) {
    sandbox box;
    box.write("a", general_article(box));
    struct row {
        std::vector<std::string> args;
        std::string why;
    };
    const row rows[] = {
        {{"a"}, "no server: give --server or set NNTPSERVER"},
        {{"--server", "127.0.0.1"}, "no article to post"},
        {{"--server", "127.0.0.1", "--starttls", "--plain", "a"}, "--starttls and --plain exclude each other"},
        {{"--server", "[::1", "a"}, "the server [::1 is not HOST, HOST:PORT or [IPv6]:PORT"},
        {{"--server", "127.0.0.1", "--timeout", "0", "a"}, "--timeout takes whole seconds from 1 to 86400"},
        {{"--server", "127.0.0.1", "--insecure", "a"}, "unknown option --insecure"},
        {{"--server", "127.0.0.1", "--password", "x", "a"}, "unknown option --password"},
        {{"--server", "127.0.0.1", "--keep", "kept", "a"}, "--keep keeps the copies --fetch fetches: give --fetch too"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        const run_result run = box.run(r.args, post_program());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(without_cr(run.err).starts_with("quillmar-post: " + r.why + "\nusage: quillmar-post ")) << run.err;
    }
}

// Nothing listens at the server's address: an article that went past the
// checks would show "cannot connect"; each line says why it was kept back.
TEST(PostAnywhere, WhatTheCheckRefusesIsKeptBackBeforeAnyConnection) {
    sandbox box;
    const std::string server = unused_server();
    ASSERT_FALSE(server.empty());
    const std::string good = general_article(box);
    box.write("unsigned", "From: admin@larkspur.test\nNewsgroups: larkspur.config\nSubject: cmsg rmgroup larkspur.old\n"
                          "Control: rmgroup larkspur.old\nApproved: admin@larkspur.test\nSender: admin@larkspur.test\nMessage-ID: " +
                              message_id_of(good).insert(1, "rm.") + "\nDate: " +
                              good.substr(good.find("\nDate: ") + 7, good.find('\n', good.find("\nDate: ") + 1) -
                                                                         good.find("\nDate: ") - 7) +
                              "\n\nPlease remove it.\n");
    std::string no_id = good;
    no_id.erase(no_id.find("Message-ID: "), no_id.find('\n', no_id.find("Message-ID: ")) + 1 - no_id.find("Message-ID: "));
    box.write("no-id", no_id);
    const run_result run = box.run({"--server", server, "--netrc", "none", "unsigned", "no-id", "missing"},
                                   post_program());
    const std::string out = without_cr(run.out);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << run.out << run.err;
    EXPECT_TRUE(lines[0].starts_with("unsigned: not sent: it fails the check: ")) << lines[0];
    EXPECT_NE(lines[0].find("no X-PGP-Sig header"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("no-id: not sent: it fails the check: ")) << lines[1];
    EXPECT_NE(lines[1].find("Message-ID"), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("missing: not sent: cannot read it: ")) << lines[2];
    EXPECT_EQ(run.err.find("cannot connect"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 1);
}

// An article's name is shown as cat -v shows it, in the check's lines on
// standard error as in its line on standard output, so that a name cannot
// move the terminal's cursor or pass for another line; and one named "-" is
// a file like any other, not standard input.
TEST(PostAnywhere, ArticleNamesAreShownWithTheirControlCharactersMadeVisible) {
    if (windows()) GTEST_SKIP() << "a Windows file name holds no control character";
    sandbox box;
    const std::string server = unused_server();
    ASSERT_FALSE(server.empty());
    std::string no_id = general_article(box);
    const std::size_t id = no_id.find("Message-ID: ");
    no_id.erase(id, no_id.find('\n', id) + 1 - id);
    box.write("no\x1bid", no_id);
    box.write("-", no_id);
    const run_result run = box.run({"--server", server, "--netrc", "none", "no\x1bid", "-"}, post_program());
    EXPECT_EQ(run.out, "no^[id: not sent: it fails the check: line 1: no Message-ID header\n"
                       "-: not sent: it fails the check: line 1: no Message-ID header\n");
    EXPECT_EQ(run.err, "quillmar-post: no^[id:1: error: no Message-ID header\n"
                       "quillmar-post: -:1: error: no Message-ID header\n");
    EXPECT_EQ(run.status, 1);
}

// An article is read as quillmar-control and quillmar-verify read one: a
// device or a FIFO is refused as it is named, never read or waited on, and
// a file past their limit by its length (sparse: it takes no room on the
// disk). Nothing is sent, so no connection is made.
TEST(PostAnywhere, WhatIsNoArticleIsNotRead) {
    if (windows()) GTEST_SKIP() << "devices and FIFOs are POSIX's";
    sandbox box;
    ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0600), 0);
    std::ofstream{box.path("huge")};
    fs::resize_file(box.path("huge"), (std::uintmax_t{256} << 20) + 1);
    const run_result run =
        box.run({"--server", unused_server(), "--netrc", "none", "/dev/zero", "fifo", "huge"}, post_program());
    EXPECT_EQ(run.out, "/dev/zero: not sent: cannot read it: it is not a regular file\n"
                       "fifo: not sent: cannot read it: it is not a regular file\n"
                       "huge: not sent: cannot read it: it holds more than 256 MiB, the most that is read\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
}

// Nothing listens: one line per article, and where TLS was asked for on
// its own port, the hint that the server may want --starttls or --plain.
TEST(PostAnywhere, NothingListeningGivesEveryArticleItsLine) {
    sandbox box;
    const std::string server = unused_server();
    ASSERT_FALSE(server.empty());
    box.write("a", general_article(box));
    box.write("b", general_article(box));
    for (const char* mode : {"", "--starttls", "--plain"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"--server", server, "--netrc", "none", "a", "b"};
        if (*mode) args.insert(args.begin(), mode);
        const run_result run = box.run(args, post_program());
        const std::string out = without_cr(run.out);
        const std::string start = "a: not sent: cannot connect to " + server + ": ";
        ASSERT_TRUE(out.starts_with(start)) << out;
        const std::string reason = out.substr(start.size(), out.find('\n') - start.size());
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(out, start + reason + "\nb: not sent: cannot connect to " + server + ": " + reason + "\n");
        EXPECT_EQ(run.status, 1);
        const bool hinted = without_cr(run.err).find("nothing answers on " + server +
                                                     " (implicit TLS, port 563 unless another is given); if the "
                                                     "server takes STARTTLS on port 119, give --starttls; without "
                                                     "TLS, --plain\n") != std::string::npos;
        EXPECT_EQ(hinted, !*mode) << run.err;
    }
}

// A news server of a few lines on 127.0.0.1 that answers STARTTLS with
// `answer` and lists STARTTLS among its capabilities where `listed`; after
// "382" it goes on in plain text once the client has sent its first bytes,
// as a server that cannot start TLS would.
class scripted_server {
public:
    scripted_server(std::string answer, bool listed) : answer_(std::move(answer)), listed_(listed) {
        if (!listening_.server.empty()) thread_ = std::thread([this] { serve(); });
    }
    ~scripted_server() { finish(); }
    const std::string& where() const { return listening_.server; }
    // The commands the client sent, one a line, once it has gone.
    const std::string& heard() {
        finish();
        return heard_;
    }

private:
    void finish() {
        if (!thread_.joinable()) return;
        shutdown(listening_.fd, SHUT_RDWR);
        thread_.join();
    }

    void serve() {
        const int c = accept(listening_.fd, nullptr, nullptr);
        if (c < 0) return;
        timeval wait{20, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        auto say = [c](const std::string& text) { return write(c, text.data(), text.size()) == ssize_t(text.size()); };
        std::string pending;
        char buffer[512];
        bool open = say("200 scripted server ready\r\n");
        while (open) {
            const std::size_t end = pending.find("\r\n");
            if (end == std::string::npos) {
                const ssize_t got = read(c, buffer, sizeof buffer);
                if (got <= 0) break;
                pending.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 2);
            heard_ += command + "\n";
            if (command == "CAPABILITIES")
                open = say(std::string("101 Capability list:\r\nVERSION 2\r\nREADER\r\nPOST\r\n") +
                           (listed_ ? "STARTTLS\r\n" : "") + ".\r\n");
            else if (command == "STARTTLS")
                // Plain text again only once the client has begun its handshake.
                open = say(answer_ + "\r\n") &&
                       (!answer_.starts_with("382") || (read(c, buffer, sizeof buffer) > 0 && say("200 still plain\r\n")));
            else if (command == "QUIT")
                open = say("205 bye\r\n") && false;
            else
                open = say("500 What?\r\n");
        }
        close(c);
    }

    listener listening_;
    std::string answer_;
    bool listed_;
    std::string heard_;
    std::thread thread_;
};

TEST(PostAnywhere, StarttlsRefusedOrNotStartedKeepsTheArticleBack) {
    sandbox box;
    box.write("a", general_article(box));
    box.write("netrc", "machine 127.0.0.1 login poster password s3cret-pass\n");
    fs::permissions(box.path("netrc"), fs::perms::owner_read | fs::perms::owner_write);
    struct row {
        const char* what;
        std::string answer;
        bool listed;
        std::string out_start; // the line, or its start where the TLS library words the rest
        bool whole;
    };
    const row rows[] = {
        {"refused by a server that lists it", "580 Can not initiate TLS negotiation", true,
         "a: not sent: the server refused STARTTLS: 580 Can not initiate TLS negotiation\n", true},
        {"sent to a server that does not list it", "502 Command unavailable", false,
         "a: not sent: the server refused STARTTLS: 502 Command unavailable\n", true},
        {"accepted, but the server goes on in plain text", "382 Continue with TLS negotiation", true,
         "a: not sent: the TLS handshake with ", false},
        {"accepted, with a reply in clear behind the go-ahead", "382 Continue with TLS negotiation\r\n281 Welcome", true,
         "a: not sent: the server sent data before the TLS handshake\n", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        scripted_server server(r.answer, r.listed);
        ASSERT_FALSE(server.where().empty());
        const run_result run =
            box.run({"--starttls", "--server", server.where(), "--netrc", "netrc", "--timeout", "5", "a"},
                    post_program());
        // Neither the login nor the article went out in plain text.
        EXPECT_EQ(server.heard().find("AUTHINFO"), std::string::npos) << server.heard();
        EXPECT_EQ(server.heard().find("POST"), std::string::npos) << server.heard();
        EXPECT_NE(server.heard().find("STARTTLS"), std::string::npos) << server.heard();
        expect_one_line(run, r.out_start, r.whole);
    }
}

// A TLS server (openssl s_server) whose certificate has expired: refused
// in words, with the fix, before anything is sent. Its CA signs with RSA, as
// the posting tests' CAs do.
TEST(PostAnywhere, AnExpiredCertificateIsRefusedInWords) {
    sandbox box;
    if (box.run_command({"openssl", "version"}).status != 0) GTEST_SKIP() << "openssl is not installed";
    box.write("a", general_article(box));
    box.write("ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    const std::vector<std::vector<std::string>> made = {
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=quillmar-test-ca",
         "-keyout", "ca.key", "-out", "ca.pem"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
         "/CN=localhost", "-keyout", "server.key", "-out", "server.csr"},
        // Valid until a day before it was made.
        {"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
         "-days", "-1", "-extfile", "ext", "-out", "server.pem"},
    };
    for (const auto& command : made) ASSERT_EQ(box.run_command(command).status, 0) << command[2];
    const std::string server = unused_server();
    ASSERT_FALSE(server.empty());
    // Ended when the test ends.
    started_run tls = box.start_command(
        {"openssl", "s_server", "-quiet", "-accept", server, "-cert", "server.pem", "-key", "server.key"});
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(server.substr(server.rfind(':') + 1))));
    bool listening = false;
    for (int i = 0; i < 200 && !listening; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        listening = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(listening);

    const run_result run =
        box.run({"--cacert", program_path(box.path("ca.pem")), "--server", server, "--netrc", "none", "a"},
                post_program());
    expect_one_line(run,
                    "a: not sent: the TLS certificate of " + server + " is not trusted: " +
                        (windows() ? "it has expired or is not valid yet; check this machine's clock, else the "
                                     "server's administrator must renew it"
                                   : "it has expired; the server's administrator must renew it, or this machine's "
                                     "clock is wrong") + "\n",
                    true);
}

// Cyrus nntpd on 127.0.0.1 (tests/post/cyrus_server.sh, as root), its CA
// given by --cacert and the login by a netrc file in the sandbox. What is
// posted is a control article composed and signed with GnuPG by this
// machine's build: a general article to a group of Cyrus's own was seen to
// leave nntpd looping for good now and then.
class PostAnywhereToCyrus : public testing::Test {
protected:
    static void SetUpTestSuite() {
        skip_ = news_server::unavailable();
        if (!skip_.empty()) return;
        server_ = std::make_unique<news_server>();
        ASSERT_EQ(server_->start({"larkspur.old"}), "");
    }
    static void TearDownTestSuite() { server_.reset(); }

    // An rmgroup article signed by the admin, as `name` in the box; its text.
    std::string signed_rmgroup(const std::string& name) const {
        const run_result composed = box_.run_command(
            {QUILLMAR_CONTROL, "rmgroup", "larkspur.old", "--from", news_admin, "-o", name + ".unsigned"});
        EXPECT_EQ(composed.status, 0) << composed.err;
        box_.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + news_admin + "\n");
        const run_result signed_run = box_.run_command({QUILLMAR_BIN, name + ".unsigned", name});
        EXPECT_EQ(signed_run.status, 0) << signed_run.out << signed_run.err;
        return box_.read(name);
    }

    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        box_.write("netrc", "machine 127.0.0.1 login " + news_poster + " password " + news_password + "\n");
        fs::permissions(box_.path("netrc"), fs::perms::owner_read | fs::perms::owner_write);
    }

    // quillmar-post verifies each signed article before it connects. Under
    // Wine no GnuPG can judge: a copy of it runs there, with the stand-in
    // verifier beside it (QUILLMAR_E2E_STAND_IN_VERIFY).
    run_options program() const {
        const std::string stand_in = from_env("QUILLMAR_E2E_STAND_IN_VERIFY", "");
        if (stand_in.empty()) return post_program();
        fs::create_directories(box_.path("bin"));
        fs::copy_file(post_program().program, box_.path("bin/quillmar-post.exe"), fs::copy_options::overwrite_existing);
        fs::copy_file(stand_in, box_.path("bin/quillmar-verify.exe"), fs::copy_options::overwrite_existing);
        run_options options;
        options.program = box_.path("bin/quillmar-post.exe").string();
        return options;
    }

    run_result post(const std::vector<std::string>& args, const std::string& ca = "ca.pem") const {
        // A copy in the box: the CA file passes the path check, which
        // refuses /tmp as Wine shows it.
        fs::copy_file(server_->ca_file(ca), box_.path(ca), fs::copy_options::overwrite_existing);
        std::vector<std::string> all = {"--cacert", program_path(box_.path(ca))};
        all.insert(all.end(), args.begin(), args.end());
        return box_.run(all, program());
    }

    sandbox box_;
    static inline std::string skip_;
    static inline std::unique_ptr<news_server> server_;
};

TEST_F(PostAnywhereToCyrus, PostsOverTlsWithTheCaGivenAndFetchesBackIntact) {
    for (const bool starttls : {false, true}) {
        SCOPED_TRACE(starttls ? "STARTTLS" : "implicit TLS");
        const std::string article = signed_rmgroup("a");
        std::vector<std::string> args = {"--server", starttls ? server_->plain_server() : server_->tls_server(), "--netrc",
                                         "netrc", "--fetch", "a"};
        if (starttls) args.insert(args.begin(), "--starttls");
        const run_result run = post(args);
        EXPECT_EQ(without_cr(run.out),
                  "a: posted and fetched back intact (240 " + message_id_of(article) + " Article received ok)\n")
            << run.err;
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(PostAnywhereToCyrus, RefusalsOfTheCertificateAndTheNetrcFile) {
    signed_rmgroup("a");
    box_.write("open", "machine 127.0.0.1 login poster password s3cret-pass\n");
    fs::permissions(box_.path("open"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const std::string tls = server_->tls_server(), plain = server_->plain_server();
    const std::string other_name = "127.1" + tls.substr(tls.rfind(':'));
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string ca;
        std::string out; // the whole line, or its start where it names what differs by platform
        bool whole;
    };
    const row rows[] = {
        {"a certificate from another CA, refused before the login", {"--server", tls, "--netrc", "netrc", "a"},
         "other-ca.pem",
         "a: not sent: the TLS certificate of " + tls + " is not trusted: it was issued neither by a certification "
         "authority this machine trusts nor by one in " + program_path(box_.path("other-ca.pem")) +
             "; give the certificate of the CA that issued it with --cacert FILE\n",
         true},
        {"no CA given: the system's store does not know the test CA", {"--server", tls, "--netrc", "netrc", "a"},
         "", "a: not sent: the TLS certificate of " + tls + " is not trusted: it was not issued by a certification "
             "authority this machine trusts; if a private CA issued it, give that CA's certificate with --cacert "
             "FILE\n", true},
        {"a name the certificate is not for: 127.1 reaches 127.0.0.1, but is no address",
         {"--server", other_name, "--netrc", "none", "a"}, "ca.pem",
         "a: not sent: the TLS certificate of " + other_name + " is not trusted: it is not for 127.1; give --server a "
         "name or address the certificate is for\n",
         true},
        {"a netrc file others may read", {"--server", tls, "--netrc", "open", "a"}, "ca.pem",
         windows() ? "a: not sent: the netrc file open holds a password and may be read by Everyone (use a folder of "
                     "your own under %USERPROFILE%, or take the right away: icacls "
                   : "a: not sent: the netrc file open holds a password and may be read by others (chmod 600 open)\n",
         !windows()},
        {"STARTTLS, the CA checked, then no login", {"--starttls", "--server", plain, "--netrc", "none", "a"},
         "ca.pem", "a: refused by the server: 480 Authentication required\n", true},
        {"implicit TLS on the plain port", {"--server", plain, "--netrc", "netrc", "a"}, "ca.pem",
         "a: not sent: the TLS handshake with " + plain + " failed: ", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const run_result run = r.ca.empty() ? box_.run(r.args, program()) : post(r.args, r.ca);
        expect_one_line(run, r.out, r.whole);
    }
}

}  // namespace
}  // namespace e2e
