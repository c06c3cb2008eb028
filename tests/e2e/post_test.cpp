// quillmar-post against a real news server: Cyrus nntpd started on
// 127.0.0.1 by tests/post/cyrus_server.sh (as root, which the server's
// master needs), with a certificate made on the spot and a login; articles
// composed by quillmar-control and signed by quillmar with GnuPG.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// Runs quillmar-post as a child process and compares the lines it prints, and mostly its exit
// status, with the text expected for each article. The Post tests share one Cyrus server and one
// exported public key, while each test has a sandbox of its own in which articles are composed,
// signed and then posted. What a test posts stays on the shared server for the tests after it. The
// two suites at the end need neither Cyrus nor root: a plain listening socket stands in for the
// server, once with a thread that sends a greeting and once with nobody accepting.
const std::string& admin = news_admin;
const std::string& poster = news_poster;
const std::string& password = news_password;

class Post : public testing::Test {
protected:
    // A non-empty skip_ leaves server_ null for the whole suite, so SetUp must skip each test
    // before its body reaches through server_.
    static void SetUpTestSuite() {
        skip_ = news_server::unavailable();
        if (!skip_.empty()) return;
        server_ = std::make_unique<news_server>();
        // The groups the test articles name must exist on the server. larkspur.missing is left
        // out, since one test relies on the server refusing it.
        const std::string failed = server_->start({"larkspur.config", "larkspur.gardens.alpine", "larkspur.old"});
        ASSERT_EQ(failed, "");
        // The signing key exists only in the GnuPG home that start() made, so its public half is
        // exported to a file that --keyring can name.
        const run_result exported = server_->gpg({"--export", admin});
        ASSERT_EQ(exported.status, 0);
        keyring_ = (server_->top() / "admin.pub").string();
        // The temporary sandbox only lends its write(). The path is absolute, under the server's
        // directory, so the file lasts until server_ is reset.
        sandbox().write(keyring_, exported.out);
    }

    // Destroying the server stops it and removes its directory, keyring_ included. After a skip
    // the pointer is null and nothing happens.
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        box_.write("netrc", "machine 127.0.0.1 login " + poster + " password " + password + "\n");
        // quillmar-post refuses a netrc file that others may read, as the "open" row below shows,
        // so the mode is set here rather than left to the umask.
        fs::permissions(box_.path("netrc"), fs::perms::owner_read | fs::perms::owner_write);
    }

    static run_options program(const std::string& name) {
        run_options options;
        options.program = name;
        return options;
    }

    // A control article composed with `command` and signed by the admin, as
    // `name` in the box.
    void signed_article(const std::string& name, std::vector<std::string> command) const {
        // Only checkgroups reads this file, one group and its description to a line with a tab
        // between them. It is written for the other kinds too, which ignore it.
        box_.write("list", "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens.alpine\tAlpine plants.\n");
        // The unsigned text stays in the box beside the signed article, and a later test posts it
        // as it is.
        command.insert(command.end(), {"--from", admin, "-o", name + ".unsigned"});
        const run_result composed = box_.run(command, program(QUILLMAR_CONTROL));
        ASSERT_EQ(composed.status, 0) << composed.err;
        box_.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
        const run_result signed_run = box_.run({name + ".unsigned", name});
        // A failed ASSERT returns from this helper only; the calling test goes on and fails again
        // at its own checks.
        ASSERT_EQ(signed_run.status, 0) << signed_run.out << signed_run.err;
    }

    void newgroup(const std::string& name) const {
        signed_article(name, {"newgroup", "larkspur.gardens.alpine", "--description", "Alpine plants."});
    }
    void rmgroup(const std::string& name) const { signed_article(name, {"rmgroup", "larkspur.old"}); }
    void checkgroups(const std::string& name) const {
        signed_article(name, {"checkgroups", "list", "--scope", "larkspur", "--newsgroups", "larkspur.config"});
    }

    // quillmar-post with the test CA and the netrc file, unless `args` name others.
    run_result post(std::vector<std::string> args) const {
        const auto given = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
        if (!given("--cacert")) args.insert(args.begin(), {"--cacert", server_->ca_file().string()});
        if (!given("--netrc")) args.insert(args.begin(), {"--netrc", "netrc"});
        return box_.run(args, program(QUILLMAR_POST));
    }
    static std::string tls_server() { return server_->tls_server(); }
    static std::string plain_server() { return server_->plain_server(); }

    std::string message_id(const std::string& name) const {
        const std::string text = box_.read(name);
        // 13 is the length of "\nMessage-ID: ", so the result starts at the "<". The leading
        // newline keeps the search to the start of a line, which means the header must not be the
        // article's first line.
        const std::size_t at = text.find("\nMessage-ID: ") + 13;
        return text.substr(at, text.find('\n', at) - at);
    }
    // The line expected for an article posted with --fetch. The ID is read from the box at the
    // time of the call, so the file must still be the one that was posted.
    std::string intact(const std::string& name) const {
        return name + ": posted and fetched back intact (240 " + message_id(name) + " Article received ok)\n";
    }

    sandbox box_;
    static inline std::string skip_;
    static inline std::unique_ptr<news_server> server_;
    static inline std::string keyring_;
};

TEST_F(Post, EachKindOverImplicitTlsInOneConnectionFetchedBackAndVerified) {
    newgroup("newgroup");
    rmgroup("rmgroup");
    checkgroups("checkgroups");
    const run_result run = post({"--server", tls_server(), "--keyring", keyring_, "--fetch", "newgroup", "rmgroup",
                                 "checkgroups"});
    EXPECT_EQ(run.out, intact("newgroup") + intact("rmgroup") + intact("checkgroups")) << run.err;
    EXPECT_EQ(run.status, 0);
}

TEST_F(Post, EachKindOverStarttlsFromNntpserver) {
    for (const char* kind : {"newgroup", "rmgroup", "checkgroups"}) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        k == "newgroup" ? newgroup("article") : k == "rmgroup" ? rmgroup("article") : checkgroups("article");
        run_options options = program(QUILLMAR_POST);
        options.env = {{"NNTPSERVER", plain_server()}};
        const run_result run = box_.run({"--starttls", "--cacert", server_->ca_file().string(), "--netrc", "netrc",
                                         "--keyring", keyring_, "--fetch", "article"},
                                        options);
        EXPECT_EQ(run.out, intact("article")) << run.err;
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(Post, RefusalsAndFailuresGiveOneLinePerArticle) {
    rmgroup("a");
    rmgroup("b");
    box_.write("wrong", "machine 127.0.0.1 login " + poster + " password wrong\n");
    fs::permissions(box_.path("wrong"), fs::perms::owner_read | fs::perms::owner_write);
    box_.write("other", "machine other.example.org login " + poster + " password " + password + "\n");
    box_.write("open", "machine 127.0.0.1 login " + poster + " password " + password + "\n");
    fs::permissions(box_.path("open"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    };
    const row rows[] = {
        {"a wrong password", {"--server", tls_server(), "--netrc", "wrong", "a", "b"},
         "a: not sent: the server refused the login: 481 Invalid login\n"
         "b: not sent: the server refused the login: 481 Invalid login\n"},
        {"a certificate from another CA, refused before the login",
         {"--server", tls_server(), "--cacert", server_->ca_file("other-ca.pem").string(), "a"},
         "a: not sent: the TLS certificate of " + tls_server() + " is not trusted: it was issued neither by a "
         "certification authority this machine trusts nor by one in " + server_->ca_file("other-ca.pem").string() +
             "; give the certificate of the CA that issued it with --cacert FILE\n"},
        {"--plain with a password", {"--server", plain_server(), "--plain", "a"},
         "a: not sent: the netrc file has a password for 127.0.0.1, which is never sent without TLS: use "
         "--starttls, or --netrc none to post without logging in\n"},
        {"a netrc file others may read", {"--server", tls_server(), "--netrc", "open", "a"},
         "a: not sent: the netrc file open holds a password and may be read by others (chmod 600 open)\n"},
        {"no login at all", {"--server", tls_server(), "--netrc", "none", "a"},
         "a: refused by the server: 480 Authentication required\n"},
        {"no entry for the host: no login", {"--server", tls_server(), "--netrc", "other", "a"},
         "a: refused by the server: 480 Authentication required\n"},
        {"implicit TLS on the plain port", {"--server", plain_server(), "a"},
         "a: not sent: the TLS handshake with " + plain_server() +
             " failed: error:0A00010B:SSL routines::wrong version number\n"},
    };
    for (const row& r : rows) {
        const run_result run = post(r.args);
        EXPECT_EQ(run.out, r.out) << r.what << "\n" << run.err;
        EXPECT_EQ(run.status, 1) << r.what;
    }
    const run_result refused = post({"--server", plain_server(), "a"});
    EXPECT_NE(refused.err.find("give --starttls"), std::string::npos) << refused.err;
    // Neither was sent: both go now.
    const run_result run = post({"--server", tls_server(), "a", "b"});
    EXPECT_EQ(run.out, "a: posted (240 " + message_id("a") + " Article received ok)\n"
                       "b: posted (240 " + message_id("b") + " Article received ok)\n") << run.err;
    EXPECT_EQ(run.status, 0);
}

// A job started with an empty environment (cron's env -i) has no HOME: the
// netrc file of the home that the password database gives is read.
TEST_F(Post, WithoutHomeTheNetrcOfThePasswordDatabasesHomeIsRead) {
    if (const char* why = password_database_unavailable()) GTEST_SKIP() << why;
    rmgroup("a");
    fs::create_directory(box_.path("home"));
    box_.write("home/.netrc", box_.read("netrc"));
    fs::permissions(box_.path("home/.netrc"), fs::perms::owner_read | fs::perms::owner_write);
    box_.write("passwd", password_database_with(geteuid(), box_.path("home").string()));
    run_options options = program(QUILLMAR_POST);
    options.password_database = box_.path("passwd").string();
    options.unset = {"HOME"};
    const run_result run =
        box_.run({"--server", tls_server(), "--cacert", server_->ca_file().string(), "a"}, options);
    EXPECT_EQ(run.out, "a: posted (240 " + message_id("a") + " Article received ok)\n") << run.err;
    EXPECT_EQ(run.status, 0);
}

TEST_F(Post, TheServersRefusalIsQuotedAndTheNextArticleStillGoes) {
    // The process id keeps the Message-ID from repeating between runs. The output of date ends
    // with a newline, so the "\n" before "Hello." makes the empty line that ends the headers.
    box_.write("missing", "From: a@larkspur.test\nNewsgroups: larkspur.missing\nSubject: hello\n"
                          "Message-ID: <missing.1." + std::to_string(getpid()) + "@larkspur.test>\n"
                          "Date: " + box_.run({"-R"}, program("date")).out + "\nHello.\n");
    newgroup("newgroup");
    const run_result run = post({"--server", tls_server(), "missing", "newgroup"});
    EXPECT_TRUE(run.out.starts_with("missing: refused by the server: 441 ")) << run.out;
    EXPECT_NE(run.out.find("\nnewgroup: posted (240 "), std::string::npos) << run.out;
    // One refused article is enough for status 1, though the other was posted.
    EXPECT_EQ(run.status, 1);
}

TEST_F(Post, WhatFailsTheCheckOrTheVerifierIsNeverSent) {
    rmgroup("good");
    const std::string good = box_.read("good");
    box_.write("unsigned", box_.read("good.unsigned"));
    std::string tampered = good;
    // Replacing zero characters inserts the "x", which changes the signed body and leaves the
    // signature as it was. Without the phrase "Please remove" it goes to the start of the last
    // line: in "A\nB\n" the search starts at index 2, finds the newline at 1, and the "x" lands
    // before "B".
    tampered.replace(tampered.find("Please remove") == std::string::npos ? tampered.rfind('\n', tampered.size() - 2) + 1
                                                                         : tampered.find("Please remove"),
                     0, "x");
    box_.write("tampered", tampered);
    const run_result run = post({"--server", tls_server(), "--keyring", keyring_, "unsigned", "tampered"});
    // The key is made anew for each server, so its name is taken from the output itself: "key "
    // and the 40 characters after it, 44 in all. The rest of the line is compared exactly.
    EXPECT_EQ(run.out, "unsigned: not sent: it fails the check: line 1: no X-PGP-Sig header: the control article "
                       "is not signed\n"
                       "tampered: not sent: quillmar-verify says: bad signature by " +
                           run.out.substr(run.out.find("key "), 44) + ", \"Larkspur Admin <" + admin + ">\"\n")
        << run.err;
    EXPECT_EQ(run.status, 1);
    // The Message-ID the two share was never sent: the good article goes now.
    const run_result sent = post({"--server", tls_server(), "--keyring", keyring_, "--fetch", "good"});
    EXPECT_EQ(sent.out, intact("good")) << sent.err;
}

// An article whose From is none of the signing key's user ids is sent, the
// verifier's warning passed on after its name.
TEST_F(Post, AFromThatIsNotTheSigningKeysIsSentWithAWarning) {
    const run_result composed = box_.run({"rmgroup", "larkspur.old", "--from", "Someone <someone@elsewhere.test>", "-o",
                                          "elsewhere.unsigned"},
                                         program(QUILLMAR_CONTROL));
    ASSERT_EQ(composed.status, 0) << composed.err;
    box_.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
    ASSERT_EQ(box_.run({"elsewhere.unsigned", "elsewhere"}).status, 0);
    const run_result run = post({"--server", tls_server(), "--keyring", keyring_, "--fetch", "elsewhere"});
    EXPECT_EQ(run.out, intact("elsewhere")) << run.err;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("quillmar-post: elsewhere: warning: From's address someone@elsewhere.test is none of the "
                           "signing key's user ids\n"),
              std::string::npos)
        << run.err;
}

// Every signed article is verified before any connection: with the keys
// of --keyring, else of the GnuPG home. An article edited after signing, or
// signed by a key the home lacks, keeps its verdict on its line; a verifier
// that cannot judge at all keeps every article back, quoting its reason,
// with the fix on standard error. The server never hears a word.
TEST_F(Post, ASignatureNotGoodIsRefusedBeforeAnyConnection) {
    rmgroup("good");
    std::string edited = box_.read("good");
    edited.insert(edited.find("Please remove"), "x");
    box_.write("edited", edited);
    for (const char* home : {"empty-home", "other-home"}) {
        fs::create_directory(box_.path(home));
        fs::permissions(box_.path(home), fs::perms::owner_all);
    }
    run_options other;
    other.env = {{"GNUPGHOME", box_.path("other-home").string()}};
    ASSERT_EQ(box_.run_command({"gpg", "--batch", "--passphrase", "", "--quick-gen-key", "Other <other@larkspur.test>",
                                "ed25519", "sign", "never"},
                               other)
                  .status,
              0);
    const run_result listed = server_->gpg({"--with-colons", "--list-keys", admin});
    const std::size_t fpr = listed.out.find("\nfpr:::::::::") + 13;
    const std::string key = listed.out.substr(fpr, listed.out.find(':', fpr) - fpr);
    const std::string bad = "edited: not sent: quillmar-verify says: bad signature by key " + key +
                            ", \"Larkspur Admin <" + admin + ">\"\n";
    const std::string cannot = ": not sent: quillmar-verify cannot verify signatures: ";
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string home; // GNUPGHOME in the box; the admin's home where empty
        std::string out; // the whole of it, or where the verifier's words may change, its start
        std::string fix; // on standard error
    };
    const row rows[] = {
        {"edited, the home's keys", {"edited"}, "", bad, ""},
        {"edited, --keyring", {"--keyring", keyring_, "edited"}, "", bad, ""},
        {"a home without the key", {"good"}, "other-home",
         "good: not sent: quillmar-verify says: unknown key ", ""},
        {"a keyring that is not there", {"--keyring", "missing.pub", "good", "edited"}, "",
         "good" + cannot + "cannot read the keyring missing.pub: No such file or directory\n"
         "edited" + cannot + "cannot read the keyring missing.pub: No such file or directory\n",
         "quillmar-post: give --keyring a keyring file with the signers' public keys (gpg --export KEY > FILE)\n"},
        {"a home that holds no key", {"good"}, "empty-home", "good" + cannot, "give --keyring FILE"},
        {"a home that is not there", {"good"}, "empty-home/none", "good" + cannot, "give --keyring FILE"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const hostile_server hostile(at_once("200 ready\r\n"), [](const std::string&) { return at_once("500 what\r\n"); });
        ASSERT_FALSE(hostile.server().empty());
        std::vector<std::string> args = {"--server", hostile.server(), "--plain", "--netrc", "none"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        run_options options = program(QUILLMAR_POST);
        if (!r.home.empty()) options.env = {{"GNUPGHOME", box_.path(r.home).string()}};
        const run_result run = box_.run(args, options);
        if (r.out.ends_with('\n'))
            EXPECT_EQ(run.out, r.out) << run.err;
        else
            EXPECT_TRUE(run.out.starts_with(r.out) && run.out.find('\n') == run.out.size() - 1) << run.out;
        EXPECT_NE(run.err.find(r.fix), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("connect"), std::string::npos) << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(hostile.received(), "");
    }
    box_.run_command({"gpgconf", "--kill", "gpg-agent"}, other);
}

// --keep keeps each copy fetched back, named after the article's file, for
// a second verifier: gpgv and sqv accept what quillmar-verify --export
// writes of it. A directory another user could change, one that is not
// there, or two articles that would share a copy's name keep every article
// back before any connection.
TEST_F(Post, KeptCopiesAreJudgedByGpgvAndSqv) {
    fs::create_directories(box_.path("articles"));
    for (const char* dir : {"kept", "open"}) {
        fs::create_directory(box_.path(dir));
        fs::permissions(box_.path(dir), fs::perms::owner_all);
    }
    fs::permissions(box_.path("open"), fs::perms::others_write | fs::perms::others_exec, fs::perm_options::add);
    rmgroup("articles/rm");
    newgroup("new");
    const run_result run =
        post({"--server", tls_server(), "--keyring", keyring_, "--fetch", "--keep", "kept", "articles/rm", "new"});
    EXPECT_EQ(run.out, intact("articles/rm") + intact("new")) << run.err;
    EXPECT_EQ(run.status, 0);
    for (const char* name : {"rm", "new"}) {
        SCOPED_TRACE(name);
        const std::string sent = box_.read(name == std::string("rm") ? "articles/rm" : "new");
        const std::string kept = box_.read(std::string("kept/") + name);
        EXPECT_EQ(kept.substr(kept.find("\n\n")), sent.substr(sent.find("\n\n")));
        EXPECT_NE(kept.find("\nPath: "), std::string::npos) << "the server's copy, not the article sent";
        const run_result exported = box_.run({"--keyring", keyring_, "--export", "exported", std::string("kept/") + name},
                                             program(QUILLMAR_VERIFY));
        EXPECT_EQ(exported.status, 0) << exported.out << exported.err;
        for (const char* verifier : {"gpgv", "sqv"}) {
            const run_result judged = box_.run({"--keyring", keyring_, "exported/signature.asc", "exported/signed-text"},
                                               program(verifier));
            EXPECT_EQ(judged.status, 0) << verifier << ": " << judged.out << judged.err;
        }
    }

    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string out; // its start, the same for both articles
    };
    const row rows[] = {
        {"a directory others may write", {"--keep", "open", "new", "articles/rm"},
         "not sent: the directory open of --keep may be written by others and has no sticky bit; another user could "
         "replace the copies kept there; to mend it: chmod o-w open (or chmod +t open)\n"},
        {"a directory that is not there", {"--keep", "missing", "new", "articles/rm"},
         "not sent: the directory missing of --keep cannot be examined: No such file or directory\n"},
        {"two copies of one name", {"--keep", "kept", "new", "articles/new"},
         "not sent: two articles would be kept as kept/new: give them names of their own"},
    };
    box_.write("articles/new", box_.read("new"));
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const hostile_server hostile(at_once("200 ready\r\n"), [](const std::string&) { return at_once("500 what\r\n"); });
        ASSERT_FALSE(hostile.server().empty());
        std::vector<std::string> args = {"--server", hostile.server(), "--plain", "--netrc", "none", "--keyring",
                                         keyring_, "--fetch"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const run_result refused = box_.run(args, program(QUILLMAR_POST));
        const std::string first = refused.out.substr(0, refused.out.find('\n') + 1);
        EXPECT_TRUE(first.starts_with("new: " + r.out)) << refused.out;
        EXPECT_EQ(refused.out, first + r.args.back() + first.substr(3)) << refused.out;
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(hostile.received(), "");
    }
}

TEST_F(Post, AnUnfoldedSignatureIsReadAsTheFoldedOne) {
    newgroup("folded");
    std::string text = box_.read("folded");
    const std::size_t sig = text.find("\nX-PGP-Sig: ");
    // Joins the header's continuation lines: "a\n\tb\n\tc\nNext" becomes "a b c\nNext". The loop
    // ends at the first line end with no tab after it, so the following header keeps its own line.
    for (std::size_t at = text.find('\n', sig + 1); text.compare(at, 2, "\n\t") == 0; at = text.find('\n', at + 1))
        text.replace(at, 2, " ");
    box_.write("unfolded", text);
    // Checked with quillmar-verify first, so that a failure here points to the reading of the
    // signature and not to the posting.
    const run_result verified = box_.run({"--keyring", keyring_, "unfolded"}, program(QUILLMAR_VERIFY));
    EXPECT_TRUE(verified.out.starts_with("quillmar-verify: good signature by key ")) << verified.out;
    EXPECT_TRUE(verified.out.ends_with(", \"Larkspur Admin <" + admin + ">\"\n")) << verified.out;
    EXPECT_EQ(verified.status, 0);
    const run_result run = post({"--server", tls_server(), "--keyring", keyring_, "--fetch", "unfolded"});
    EXPECT_EQ(run.out, intact("unfolded")) << run.err;
    EXPECT_EQ(run.status, 0);
}

// With --in-order, the first article not posted, kept back by the checks
// or refused by the server, stops the rest; an article the server has
// already counts as posted.
TEST_F(Post, InOrderStopsAtTheFirstArticleNotPosted) {
    newgroup("first");
    rmgroup("last");
    box_.write("unsigned", box_.read("last.unsigned"));
    box_.write("missing", "From: a@larkspur.test\nNewsgroups: larkspur.missing\nSubject: hello\n"
                          "Message-ID: <missing.2." + std::to_string(getpid()) + "@larkspur.test>\n"
                          "Date: " + box_.run({"-R"}, program("date")).out + "\nHello.\n");
    const std::string first_posted = "first: posted (240 " + message_id("first") + " Article received ok)\n";
    const std::string first_again = "first: already posted (223 0 " + message_id("first") + ")\n";
    struct row {
        const char* what;
        std::vector<std::string> articles;
        std::string out;
    };
    const row rows[] = {
        {"kept back by the checks", {"first", "unsigned", "last"},
         first_posted + "unsigned: not sent: it fails the check: line 1: no X-PGP-Sig header: the control article is "
                        "not signed\nlast: not sent: unsigned, before it, was not posted\n"},
        {"refused by the server", {"first", "missing", "last"},
         first_again + "missing: refused by the server: 441 "},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = {"--server", tls_server(), "--in-order"};
        args.insert(args.end(), r.articles.begin(), r.articles.end());
        const run_result run = post(args);
        EXPECT_TRUE(run.out.starts_with(r.out)) << r.what << "\n" << run.out << run.err;
        if (r.articles[1] == "missing") {
            EXPECT_TRUE(run.out.ends_with("\nlast: not sent: missing, before it, was not posted\n")) << run.out;
        }
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
        EXPECT_EQ(run.status, 1) << r.what;
    }
    // Without --in-order, the article after a refusal still goes.
    const run_result run = post({"--server", tls_server(), "missing", "last"});
    EXPECT_TRUE(run.out.ends_with("\nlast: posted (240 " + message_id("last") + " Article received ok)\n")) << run.out;
}

// The articles with `ids`, fetched from the TLS port with openssl s_client
// after logging in, in that order; an empty text for one the server does
// not give.
std::vector<std::string> fetched_articles(const sandbox& box, const std::string& server, const std::string& ca,
                                          const std::vector<std::string>& ids) {
    std::string script = "AUTHINFO USER " + news_poster + "\r\nAUTHINFO PASS " + news_password + "\r\n";
    for (const std::string& id : ids) script += "ARTICLE " + id + "\r\n";
    box.write("nntp-script", script + "QUIT\r\n");
    const run_result session = box.run_command(
        {"sh", "-c", "openssl s_client -quiet -connect " + server + " -CAfile " + ca + " < nntp-script 2>/dev/null"});
    std::vector<std::string> articles;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string start = "\r\n220 ";
        const std::size_t at = session.out.find(start, pos);
        if (at == std::string::npos) {
            articles.emplace_back();
            continue;
        }
        std::size_t line = session.out.find("\r\n", at + 2) + 2;
        std::string text;
        for (std::size_t end; (end = session.out.find("\r\n", line)) != std::string::npos; line = end + 2) {
            std::string content = session.out.substr(line, end - line);
            if (content == ".") break;
            if (content.starts_with("..")) content.erase(0, 1);
            text += content + "\n";
        }
        articles.push_back(text);
        pos = line;
    }
    return articles;
}

// A hierarchy's whole change, as its administrator makes it: the list of
// 300 groups edited, the batch written by quillmar-control changes, each
// article signed by quillmar through quillmar-gpg, all posted in order in
// one run; a second run of the same command sends nothing again.
TEST_F(Post, AHierarchysChangesArePostedInOrderAndOnlyOnce) {
    std::string old_list, new_list;
    for (int i = 0; i < 300; ++i) {
        const std::string number = std::to_string(1000 + i).substr(1);
        const std::string line = "larkspur.g" + number + "\tGroup " + number + ".";
        old_list += line + "\n";
        if (i < 3) continue; // removed
        if (i < 7)
            new_list += "larkspur.g" + number + "\tThe group " + number + ".\n";
        else
            new_list += line + (i == 7 ? " (Moderated)\n" : "\n");
    }
    for (const char* added : {"alpine", "bulbs", "ferns", "roses", "trees"})
        new_list += std::string("larkspur.gardens.") + added + "\tGardens of " + added + ".\n";
    box_.write("old", old_list);
    box_.write("new", new_list);
    const run_result changes = box_.run({"changes", "old", "new", "--newsgroups", "larkspur.config", "--scope",
                                         "larkspur", "--from", admin, "-o", "batch"},
                                        program(QUILLMAR_CONTROL));
    ASSERT_EQ(changes.status, 0) << changes.err;
    EXPECT_EQ(changes.err, "");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(box_.path("batch")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names.front(), "01-newgroup-larkspur.g003");
    EXPECT_EQ(names[5], "06-newgroup-larkspur.gardens.alpine");
    EXPECT_EQ(names[10], "11-rmgroup-larkspur.g000");
    EXPECT_EQ(names.back(), "14-checkgroups");

    box_.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
    fs::create_directory(box_.path("signed"));
    std::vector<std::string> args = {"--server", tls_server(), "--keyring", keyring_, "--fetch", "--in-order"};
    std::string posted, again;
    std::vector<std::string> ids;
    for (const std::string& name : names) {
        const run_result signed_run = box_.run({"batch/" + name, "signed/" + name});
        ASSERT_EQ(signed_run.status, 0) << name << signed_run.out << signed_run.err;
        args.push_back("signed/" + name);
        ids.push_back(message_id("signed/" + name));
        posted += intact("signed/" + name);
        again += "signed/" + name + ": already posted and fetched back intact (223 0 " + ids.back() + ")\n";
    }
    const run_result run = post(args);
    EXPECT_EQ(run.out, posted) << run.err;
    EXPECT_EQ(run.status, 0);

    // Each comes back signed by the key pinned for the hierarchy.
    const std::string fingerprint = [&] {
        const std::string listing = server_->gpg({"--with-colons", "--fingerprint", admin}).out;
        const std::size_t fpr = listing.find("\nfpr:::::::::") + 13;
        return listing.substr(fpr, 40);
    }();
    box_.write("pins", "larkspur.* " + fingerprint + "\n");
    const std::vector<std::string> fetched =
        fetched_articles(box_, tls_server(), (server_->dir() / "ca.pem").string(), ids);
    std::vector<std::string> verify = {"--keyring", keyring_, "--hierarchies", "pins"};
    std::string good;
    for (std::size_t i = 0; i < names.size(); ++i) {
        box_.write("fetched-" + names[i], fetched[i]);
        verify.push_back("fetched-" + names[i]);
        good += "fetched-" + names[i] + ": good signature by key " + fingerprint + ", \"Larkspur Admin <" + admin +
                ">\"\n";
    }
    const run_result verified = box_.run(verify, program(QUILLMAR_VERIFY));
    EXPECT_EQ(verified.out, good) << verified.err;
    EXPECT_EQ(verified.status, 0);

    // The same command again: every article is there, none is sent.
    const run_result second = post(args);
    EXPECT_EQ(second.out, again) << second.err;
    EXPECT_EQ(second.status, 0);
}

// NNTP ends an article's last line: a body whose last line has no line end
// is signed as servers receive it, posted, and the copy the server gives
// back is judged good by quillmar-verify and by gpgv over what it exports.
TEST_F(Post, ABodyWithoutItsLastLineEndIsGoodOnTheServer) {
    box_.write("list", "larkspur.config\tThe hierarchy's business.\n");
    const run_result composed =
        box_.run({"newgroup", "larkspur.gardens.alpine", "--description", "Alpine plants.", "--from", admin, "-o",
                  "full.unsigned"},
                 program(QUILLMAR_CONTROL));
    ASSERT_EQ(composed.status, 0) << composed.err;
    std::string unended = box_.read("full.unsigned");
    ASSERT_EQ(unended.back(), '\n');
    unended.pop_back();
    box_.write("unended.unsigned", unended);
    box_.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
    const run_result signed_run = box_.run({"unended.unsigned", "unended"});
    ASSERT_EQ(signed_run.status, 0) << signed_run.out << signed_run.err;

    const run_result run = post({"--server", tls_server(), "--keyring", keyring_, "--fetch", "unended"});
    EXPECT_EQ(run.out, intact("unended")) << run.err;
    EXPECT_EQ(run.status, 0);

    const std::vector<std::string> fetched =
        fetched_articles(box_, tls_server(), server_->ca_file().string(), {message_id("unended")});
    ASSERT_EQ(fetched.size(), 1u);
    ASSERT_FALSE(fetched[0].empty());
    box_.write("fetched", fetched[0]);
    const run_result verified =
        box_.run({"--keyring", keyring_, "--export", "rebuilt", "fetched"}, program(QUILLMAR_VERIFY));
    EXPECT_TRUE(verified.out.starts_with("quillmar-verify: good signature by key ")) << verified.out << verified.err;
    EXPECT_EQ(verified.status, 0);
    const run_result gpgv = box_.run_command(
        {"gpgv", "--keyring", keyring_, box_.path("rebuilt/signature.asc").string(), box_.path("rebuilt/signed-text").string()});
    EXPECT_EQ(gpgv.status, 0) << gpgv.err;
}

// A general article, dated now, as "a" in the box.
void write_general_article(const sandbox& box) {
    run_options date;
    date.program = "date";
    // A fixed Message-ID will do, because neither test using this article lets it reach a server
    // that would remember it.
    box.write("a", "From: a@larkspur.test\nNewsgroups: larkspur.test\nSubject: hello\n"
                   "Message-ID: <silent.1@larkspur.test>\nDate: " + box.run({"-R"}, date).out + "\nHello.\n");
}

// quillmar-post run on the articles "a" (a general article) and `others`
// (copies of it) against a server that greets with `greeting` and says no
// more.
run_result post_after_greeting(const std::string& greeting, const std::vector<std::string>& others = {}) {
    const listener listening;
    if (listening.server.empty()) return {};
    std::thread server([&] {
        const int connection = accept(listening.fd, nullptr, nullptr);
        if (connection < 0) return;
        if (write(connection, greeting.data(), greeting.size()) == static_cast<ssize_t>(greeting.size())) {
            char buffer[512];
            while (read(connection, buffer, sizeof buffer) > 0) {
            }
        }
        close(connection);
    });
    sandbox box;
    write_general_article(box);
    std::vector<std::string> args = {"--server", listening.server, "--plain", "--netrc", "none", "a"};
    for (const std::string& other : others) {
        box.write(other, box.read("a"));
        args.push_back(other);
    }
    run_options post;
    post.program = QUILLMAR_POST;
    const run_result run = box.run(args, post);
    server.join();
    return run;
}

// Whether a process runs whose command line names `path`, as the server's
// master names the directory of its files.
bool runs_naming(const std::string& path) {
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(process.path() / "cmdline", std::ios::binary);
        const std::string command_line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (command_line.find(path) != std::string::npos) return true;
    }
    return false;
}

// tests/post/cyrus_server.sh, as "Try posting on this machine" runs it: its
// DIR under a private directory, the server's own files in $TMPDIR; stopped,
// or failing to start, it leaves no server running and nothing it made.
TEST(CyrusServerScript, StartsUnderAPrivateDirectoryAndLeavesNothingAfterStopOrFailure) {
    if (const std::string why = news_server::unavailable(); !why.empty()) GTEST_SKIP() << why;
    const quillmar::platform::temporary_directory top("qmc.", "/tmp");
    ASSERT_TRUE(top.made());
    fs::permissions(top.path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    const fs::path reachable = top.path() / "reachable", mine = top.path() / "mine";
    fs::create_directory(reachable);
    fs::permissions(reachable, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(mine);
    fs::permissions(mine, fs::perms::owner_all);
    const fs::path dir = mine / "server";
    const sandbox box;
    const auto script = [&](const fs::path& tmpdir, std::vector<std::string> args) {
        run_options options;
        options.env = {{"TMPDIR", tmpdir.string()}};
        args.insert(args.begin(), CYRUS_SERVER);
        return box.run_command(args, options);
    };
    const auto left_nothing = [&](const fs::path& tmpdir) {
        EXPECT_FALSE(fs::exists(dir));
        EXPECT_TRUE(fs::is_empty(tmpdir));
        EXPECT_FALSE(runs_naming(tmpdir.string())) << "a server is left running";
    };

    const run_result started = script(reachable, {"start", dir.string(), poster, password, "larkspur.test"});
    ASSERT_EQ(started.status, 0) << started.err;
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) made.push_back(entry.path().filename());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"ca.pem", "other-ca.pem", "ports", "server"}));
    EXPECT_TRUE(runs_naming(reachable.string()));
    const run_result stopped = script(reachable, {"stop", dir.string()});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    left_nothing(reachable);

    struct failure {
        const char* what;
        fs::path tmpdir;
        std::string group, err; // the end of standard error
    };
    const failure failures[] = {
        {"its files where the user cyrus cannot reach them", mine, "larkspur.test",
         "cyrus_server.sh: the user cyrus cannot reach " + mine.string() +
             "; set TMPDIR to a directory it can reach, such as /tmp\n"},
        // The server started, then refused to make the group.
        {"a group the server refuses", reachable, "larkspur two words", "IMAP: "},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.what);
        const run_result run = script(f.tmpdir, {"start", dir.string(), poster, password, f.group});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(f.err), std::string::npos) << run.err;
        left_nothing(f.tmpdir);
    }
    const run_result usage = script(reachable, {"--help"});
    EXPECT_EQ(usage.status, 0);
    EXPECT_TRUE(usage.out.starts_with("usage: cyrus_server.sh start DIR USER PASSWORD GROUP...\n")) << usage.out;
}

// A server whose greeting forbids posting: nothing is sent, and the
// server's words are quoted.
TEST(PostGreeting, NoPostingKeepsEveryArticleBack) {
    const run_result run = post_after_greeting("201 read-only server\r\n", {"b"});
    EXPECT_EQ(run.out, "a: not sent: the server does not take posts: 201 read-only server\n"
                       "b: not sent: the server does not take posts: 201 read-only server\n")
        << run.err;
    EXPECT_EQ(run.status, 1);
}

// A server's words reach the terminal with C1 controls (a CSI) and the
// controls that reorder text written out, as C0 controls are.
TEST(PostGreeting, ControlsInTheServersWordsAreShownEscaped) {
    const run_result run = post_after_greeting("201 read-only \xC2\x9B" "2J \x9B" "2J gpj.\xE2\x80\xAE" "exe\r\n");
    EXPECT_EQ(run.out, "a: not sent: the server does not take posts: 201 read-only \\xC2\\x9B2J \\x9B2J "
                       "gpj.\\xE2\\x80\\xAEexe\n")
        << run.err;
    EXPECT_EQ(run.status, 1);
}

// A server that takes the connection and never says a word: the run ends
// after the time limit, whatever the TLS mode.
TEST(PostTimeLimit, ASilentServerDoesNotHoldTheRunUp) {
    // The system completes connections to a listening socket without an accept, so the client does
    // connect and then waits for an answer, which is the wait under test.
    const listener listening;
    ASSERT_FALSE(listening.server.empty());
    const std::string& server = listening.server;
    sandbox box;
    write_general_article(box);
    run_options post;
    post.program = QUILLMAR_POST;
    struct row {
        std::vector<std::string> mode;
        std::string out;
    };
    // With --plain and --starttls the client first waits for the greeting, so reading fails. With
    // no mode it starts TLS at once, so the same silence is reported as a failed handshake.
    const row rows[] = {
        {{"--plain"}, "a: not sent: cannot read from " + server + ": no answer within the time limit\n"},
        {{"--starttls"}, "a: not sent: cannot read from " + server + ": no answer within the time limit\n"},
        {{}, "a: not sent: the TLS handshake with " + server + " failed: no answer within the time limit\n"},
    };
    for (const row& r : rows) {
        std::vector<std::string> args = r.mode;
        args.insert(args.end(), {"--server", server, "--netrc", "none", "--timeout", "1", "a"});
        // A run that waited on would be killed by the sandbox, and show so.
        const run_result run = box.run(args, post);
        EXPECT_EQ(run.out, r.out) << run.err;
        EXPECT_EQ(run.status, 1);
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

using std::chrono::milliseconds;

// quillmar-post in the box, with no netrc file unless `args` name one.
run_result post_to(const sandbox& box, std::vector<std::string> args) {
    if (std::find(args.begin(), args.end(), "--netrc") == args.end()) args.insert(args.begin(), {"--netrc", "none"});
    run_options post;
    post.program = QUILLMAR_POST;
    return box.run(args, post);
}

const answer capabilities_with_starttls = at_once("101 list\r\nVERSION 2\r\nSTARTTLS\r\nPOST\r\n.\r\n");

// After STARTTLS's go-ahead the server (or whoever sits between) sends a
// reply in clear, which would pass for the reply to the next command inside
// TLS: the session ends there, and nothing more is sent, the password least
// of all.
TEST(PostStarttls, DataInClearAfterTheGoAheadEndsTheSession) {
    const hostile_server hostile(at_once("200 ready\r\n"), [](const std::string& said) {
        if (said == "CAPABILITIES") return capabilities_with_starttls;
        if (said == "STARTTLS") return at_once("382 go ahead\r\n281 welcome\r\n240 <silent.1@larkspur.test> ok\r\n");
        return at_once("500 what\r\n");
    });
    ASSERT_FALSE(hostile.server().empty());
    sandbox box;
    write_general_article(box);
    box.write("netrc", "machine 127.0.0.1 login " + poster + " password " + password + "\n");
    fs::permissions(box.path("netrc"), fs::perms::owner_read | fs::perms::owner_write);
    const run_result run = post_to(box, {"--server", hostile.server(), "--starttls", "--netrc", "netrc", "a"});
    EXPECT_EQ(run.out, "a: not sent: the server sent data before the TLS handshake\n") << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(hostile.received(), "CAPABILITIES\r\nSTARTTLS\r\n");
}

// Each reply line must be whole within the time limit of what came before
// it, a multi-line reply within ten times the limit, and a multi-line reply
// is bounded in size: a server that trickles or never ends is left.
TEST(PostBounds, ASlowOrEndlessServerIsLeft) {
    sandbox box;
    write_general_article(box);
    const std::size_t article_limit = 2 * box.read("a").size() + (1 << 20);
    const answer endless_lines{{"220 0 <silent.1@larkspur.test>\r\n", "Filler: " + std::string(1000, 'x') + "\r\n"},
                               milliseconds(0), true};
    struct row {
        const char* what;
        answer greeting;
        answer capabilities;
        answer article; // to ARTICLE
        std::string out; // after "a: "; "SERVER" stands for the server
    };
    const row rows[] = {
        {"a greeting a byte at a time", trickled("200 a slow server\r\n", milliseconds(200)), at_once("500 no\r\n"), {},
         "not sent: SERVER sent no whole line within the time limit\n"},
        {"an endless CAPABILITIES list", at_once("200 ready\r\n"),
         {{"101 list\r\n", "X-FILLER " + std::string(100, 'x') + "\r\n"}, milliseconds(0), true}, {},
         "not sent: SERVER sent more than 65536 bytes in reply to CAPABILITIES\n"},
        {"a CAPABILITIES list with a line every half second", at_once("200 ready\r\n"),
         {{"101 list\r\n", "X-SLOW\r\n"}, milliseconds(500), true}, {},
         "not sent: SERVER did not end its reply to CAPABILITIES within 10 seconds\n"},
        {"an endless article fetched back", at_once("200 ready\r\n"), at_once("500 no\r\n"), endless_lines,
         "posted (240 <silent.1@larkspur.test> ok), but not fetched back: SERVER sent more than " +
             std::to_string(article_limit) + " bytes in reply to ARTICLE\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const hostile_server hostile(
            r.greeting,
            [&](const std::string& said) {
                if (said == "CAPABILITIES") return r.capabilities;
                if (said == "POST") return at_once("340 send it\r\n");
                if (said.ends_with("\r\n.\r\n")) return at_once("240 <silent.1@larkspur.test> ok\r\n");
                if (said.starts_with("ARTICLE ")) return r.article;
                if (said == "QUIT") return at_once("205 bye\r\n");
                return at_once("500 what\r\n");
            },
            2);
        ASSERT_FALSE(hostile.server().empty());
        const run_result run =
            post_to(box, {"--server", hostile.server(), "--plain", "--timeout", "1", "--fetch", "a"});
        std::string out = r.out;
        out.replace(out.find("SERVER"), 6, hostile.server());
        EXPECT_EQ(run.out, "a: " + out) << run.err;
        EXPECT_EQ(run.status, 1);
    }
}

// The CA file decides who is trusted with the password: one another user
// could change is refused before any connection, and what is read is what
// was checked, from memory.
TEST(PostCacert, ACaFileIsCheckedAndReadOnce) {
    sandbox box;
    write_general_article(box);
    box.write("open.pem", "-----BEGIN CERTIFICATE-----\n");
    fs::permissions(box.path("open.pem"), fs::perms::others_write, fs::perm_options::add);
    box.write("junk.pem", "no certificate here\n");
    struct row {
        const char* what;
        std::string file, out;
    };
    const row rows[] = {
        {"others may write it", "open.pem",
         "a: not sent: the CA file open.pem may be written by others; another user could add a CA of its own and "
         "pass for the server, password and all; to mend it: chmod o-w open.pem\n"},
        {"it is not there", "missing.pem", "a: not sent: cannot read the CA file missing.pem: No such file or directory\n"},
        {"it holds no certificate", "junk.pem", "a: not sent: cannot read the CA file junk.pem: it holds no PEM certificate\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const hostile_server hostile(at_once(""), [](const std::string&) { return at_once("500 what\r\n"); });
        ASSERT_FALSE(hostile.server().empty());
        const run_result run = post_to(box, {"--server", hostile.server(), "--cacert", r.file, "a"});
        EXPECT_EQ(run.out, r.out) << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(hostile.received(), "");
    }
}

// --fetch: the headers a control handler acts on must come back as they
// were sent, and once, signed or not; an article whose last line has no
// line end is sent with one, and comes back so, intact.
TEST(PostFetch, WhatControlHandlersReadMustComeBackAsSent) {
    sandbox box;
    run_options date;
    date.program = "date";
    const std::string head = "From: a@larkspur.test\nNewsgroups: larkspur.test\nSubject: hello\n"
                             "Message-ID: <fetched.1@larkspur.test>\nDate: " + box.run({"-R"}, date).out +
                             "Approved: a@larkspur.test\nOrganization: Larkspur\n";
    // The article without its last line end.
    box.write("a", head + "\nHello.\nGoodbye.");
    const auto wire = [](std::string text) {
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\r\n");
        return "220 0 <fetched.1@larkspur.test>\r\nPath: news!not-for-mail\r\n" + text + ".\r\n";
    };
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string text = head;
        return text.replace(text.find(from), from.size(), to) + "\nHello.\nGoodbye.\n";
    };
    const std::string posted = "a: posted (240 <fetched.1@larkspur.test> ok), but ";
    struct row {
        const char* what;
        std::string fetched;
        std::string out;
        int status;
    };
    const row rows[] = {
        {"as sent, the last line ended", head + "\nHello.\nGoodbye.\n",
         "a: posted and fetched back intact (240 <fetched.1@larkspur.test> ok)\n", 0},
        {"an unsigned header changed", with("Larkspur", "Elsewhere"),
         "a: posted and fetched back intact (240 <fetched.1@larkspur.test> ok)\n", 0},
        {"Newsgroups rewritten", with("Newsgroups: larkspur.test", "Newsgroups: larkspur.config"),
         posted + "the Newsgroups header came back changed\n", 1},
        {"a second Newsgroups", with("Subject:", "Newsgroups: larkspur.config\nSubject:"),
         posted + "the Newsgroups header came back changed\n", 1},
        {"Approved replaced", with("Approved: a@", "Approved: b@"), posted + "the Approved header came back changed\n",
         1},
        {"Supersedes added", with("Organization:", "Supersedes: <old@larkspur.test>\nOrganization:"),
         posted + "the Supersedes header came back changed\n", 1},
        {"Control added", with("Organization:", "Control: rmgroup larkspur.test\nOrganization:"),
         posted + "the Control header came back changed\n", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const hostile_server hostile(
            at_once("200 ready\r\n"),
            [&](const std::string& said) {
                if (said == "POST") return at_once("340 send it\r\n");
                if (said.ends_with("\r\n.\r\n")) return at_once("240 <fetched.1@larkspur.test> ok\r\n");
                if (said.starts_with("ARTICLE ")) return at_once(wire(r.fetched));
                if (said == "QUIT") return at_once("205 bye\r\n");
                return at_once("500 what\r\n");
            },
            2);
        ASSERT_FALSE(hostile.server().empty());
        const run_result run = post_to(box, {"--server", hostile.server(), "--plain", "--fetch", "a"});
        EXPECT_EQ(run.out, r.out) << run.err;
        EXPECT_EQ(run.status, r.status);
        EXPECT_NE(hostile.received().find("\r\nGoodbye.\r\n.\r\n"), std::string::npos) << "sent with its line end";
    }
}

}  // namespace
}  // namespace e2e
