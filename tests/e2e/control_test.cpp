// quillmar-control run as a user runs it: composing the three control
// articles, checking articles, and its usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "sandbox.h"

namespace e2e {
namespace {

const std::string usage =
    "usage: quillmar-control newgroup GROUP [moderated] --description TEXT [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control rmgroup GROUP [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control checkgroups FILE --newsgroups LIST [--scope SCOPE]... [--serial N] [--from ADDR] [-o FILE]\n"
    "       quillmar-control changes OLD NEW --newsgroups LIST [--scope SCOPE]... [--from ADDR] (-o DIR | --dry-run)\n"
    "       quillmar-control check [--now DATE] FILE...\n"
    "       quillmar-control -h | --help | --version\n";

// quillmar-control (QUILLMAR_E2E_CONTROL: quillmar-control.exe under Wine).
run_result control(const sandbox& box, const std::vector<std::string>& args) {
    run_options options;
    options.program = from_env("QUILLMAR_E2E_CONTROL", QUILLMAR_CONTROL);
    return box.run(args, options);
}

std::string example(const std::string& name) {
    return program_path(std::filesystem::path(EXAMPLES_DIR) / name);
}

// The value of the header `name` in `article`.
std::string header(const std::string& article, const std::string& name) {
    // The line feed put before the article lets its first line match too. It also shifts every
    // position by one, so where the line feed is found in the longer text is where the name stands
    // in the article: for "From: a" at the top, at is 0 and the value starts at 0 + 4 + 2 = 6.
    const std::size_t at = ("\n" + article).find("\n" + name + ": ");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 2;
    // On a last line without a line feed find gives npos, and npos - start is still a count beyond
    // the end, which substr cuts to what is left.
    std::string value = article.substr(start, article.find('\n', start) - start);
    if (value.ends_with('\r')) value.pop_back();
    return value;
}

// The examples' Dates are of one day, the day --now names, so that they do
// not age into errors.
const std::string examples_day = "Wed, 16 Dec 2026 18:00:00 +0000";

// Built with AddressSanitizer, a program cannot start under a small limit of
// address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// What quillmar-verify and quillmar-control read whole is bounded: a device
// or a FIFO is refused as it is named, never read or waited on; a file past
// the limit is refused by its length; memory that runs out is said, never an
// abort. Files past the limit are sparse: they take no room on the disk.
TEST(Control, BothReadersRefuseWhatIsNoArticle) {
    if (windows()) GTEST_SKIP() << "devices, FIFOs and address-space limits are POSIX's";
    sandbox box;
    ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0600), 0);
    const auto sparse = [&box](const std::string& name, std::uintmax_t size) {
        std::ofstream{box.path(name)};
        std::filesystem::resize_file(box.path(name), size);
    };
    sparse("huge", (std::uintmax_t{256} << 20) + 1);
    sparse("large", std::uintmax_t{200} << 20);
    struct row {
        const char* file;
        std::string reason;
        bool memory_limit = false;
    };
    const std::vector<row> rows = {
        {"/dev/zero", "it is not a regular file"},
        {"fifo", "it is not a regular file"},
        {"huge", "it holds more than 256 MiB, the most that is read"},
        {"large", "there is not enough memory to read it", true},
    };
    const std::string verify = from_env("QUILLMAR_E2E_VERIFY", QUILLMAR_VERIFY);
    const std::string control = from_env("QUILLMAR_E2E_CONTROL", QUILLMAR_CONTROL);
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        if (r.memory_limit && address_sanitizer) continue;
        // Under 150 MB of address space, where the memory limit applies.
        const std::string limit = r.memory_limit ? "ulimit -v 150000; " : "";
        const auto run = [&](const std::vector<std::string>& args) {
            std::vector<std::string> command = {"/bin/sh", "-c", limit + "exec \"$@\"", "sh"};
            command.insert(command.end(), args.begin(), args.end());
            return box.run_command(command);
        };
        run_result checked = run({control, "check", r.file});
        EXPECT_EQ(checked.err, "quillmar-control: cannot read " + std::string(r.file) + ": " + r.reason + ".\n");
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(checked.status, 2);
        run_result verified = run({verify, "--inn", "--keyring", "/dev/null", r.file});
        EXPECT_EQ(verified.err, "quillmar-verify: cannot read " + std::string(r.file) + ": " + r.reason + ".\n");
        EXPECT_EQ(verified.out, "");
        EXPECT_EQ(verified.status, 255);
    }
}

TEST(Control, TheExamplesPassCheck) {
    sandbox box;
    run_result r = control(box, {"check", "--now", examples_day, example("newgroup.article"),
                                 example("rmgroup.article"), example("checkgroups.article")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Control, CheckPrintsEachProblemAndExitsByTheWorst) {
    sandbox box;
    const std::string good =
        "From: control@larkspur.test\nNewsgroups: larkspur.old\nSubject: cmsg rmgroup larkspur.old\n"
        "Control: rmgroup larkspur.old\nApproved: control@larkspur.test\nMessage-ID: <rm.1@larkspur.test>\n"
        "Date: Wed, 16 Dec 2026 12:00:00 +0000\nSender: control@larkspur.test\n\nRemove it.\n";
    box.write("good", good);
    box.write("warned", "Path: a\n" + std::string(good).replace(good.find("Newsgroups: larkspur.old"), 24,
                                                                 "Newsgroups: larkspur.config"));
    box.write("bad", std::string(good).replace(good.find("Date: Wed"), 9, "Date: Thu"));

    run_result r = control(box, {"check", "--now=" + examples_day, "good", "warned"});
    EXPECT_EQ(r.out, written("warned:3: warning: Newsgroups does not name \"larkspur.old\", the group of the rmgroup\n"));
    EXPECT_EQ(r.status, 0);

    r = control(box, {"check", "--now", examples_day, "bad", "good"});
    EXPECT_EQ(r.out, written("bad:7: error: the Date names a Thu, but 16 Dec 2026 is a Wed\n"));
    EXPECT_EQ(r.status, 1);

    r = control(box, {"check", "--now", examples_day, "absent", "bad"});
    EXPECT_EQ(r.out, written("bad:7: error: the Date names a Thu, but 16 Dec 2026 is a Wed\n"));
    EXPECT_EQ(r.err, written("quillmar-control: cannot read absent: No such file or directory.\n"));
    EXPECT_EQ(r.status, 2);

    // Without --now the clock decides: the same article a year on is too old.
    r = control(box, {"check", "--now", "Thu, 16 Dec 2027 12:00:00 +0000", "good"});
    EXPECT_EQ(r.out, written("good:7: error: the Date is more than 10 days old (the clock says Thu, 16 Dec 2027 "
                             "12:00:00 +0000); news servers drop an article older than their history keeps (INN: "
                             "10 days)\n"));
    EXPECT_EQ(r.status, 1) << r.err;
}

TEST(Control, EachVerbComposesAnArticleThatPassesCheck) {
    sandbox box;
    // The sender serves the commands that give no --from; without this file newgroup and rmgroup
    // here would end as usage errors.
    box.write("quillmar.ini", "pgp_path quillmar-gpg\nsender control@larkspur.test\n");
    // The list is out of order, mixes CR LF with LF and has an empty line; the composed body must
    // come out sorted, with uniform line ends and no empty line.
    box.write("list", "larkspur.gardens\tGardens.\r\n\nlarkspur.config\tThe hierarchy. (Moderated)\n");
    const std::vector<std::vector<std::string>> commands = {
        {"newgroup", "larkspur.gardens.alpine", "moderated", "--description", "Alpine plants.", "-o", "newgroup"},
        {"rmgroup", "larkspur.old", "--newsgroups=larkspur.config,larkspur.old", "-o", "rmgroup"},
        {"checkgroups", "list", "--scope", "larkspur", "--scope", "!larkspur.private", "--newsgroups",
         "larkspur.config", "--from", "board@larkspur.test", "-o", "checkgroups"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        run_result r = control(box, command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        // No --now is given: the Date just composed must hold against the real clock.
        r = control(box, {"check", command[0]});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
    }
    const std::string checkgroups = box.read("checkgroups");
    EXPECT_EQ(header(checkgroups, "From"), "board@larkspur.test");
    EXPECT_EQ(header(checkgroups, "Approved"), "board@larkspur.test");
    EXPECT_TRUE(checkgroups.ends_with(written("\n\nlarkspur.config\tThe hierarchy. (Moderated)\nlarkspur.gardens\tGardens.\n")));
    EXPECT_EQ(header(box.read("newgroup"), "Sender"), "control@larkspur.test");
    EXPECT_EQ(header(box.read("rmgroup"), "Newsgroups"), "larkspur.config,larkspur.old");

    // A display name in From; Sender and Approved take the address.
    run_result named = control(box, {"rmgroup", "larkspur.old", "--from=Larkspur Admin <admin@larkspur.test>"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(header(named.out, "From"), "Larkspur Admin <admin@larkspur.test>");
    EXPECT_EQ(header(named.out, "Sender"), "admin@larkspur.test");
    EXPECT_EQ(header(named.out, "Approved"), "admin@larkspur.test");
    EXPECT_TRUE(header(named.out, "Message-ID").ends_with("@larkspur.test>"));

    // UTF-8 in the body: MIME headers name its charset.
    run_result r = control(box, {"newgroup", "larkspur.cafe", "--description", "Caf\xC3\xA9s.", "-o", "cafe"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(header(box.read("cafe"), "MIME-Version"), "1.0");
    EXPECT_EQ(header(box.read("cafe"), "Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(control(box, {"check", "cafe"}).out, "");

    // The serial grows with every run, within a second too.
    std::string last;
    for (int run = 0; run < 3; ++run) {
        r = control(box, {"checkgroups", "list", "--newsgroups", "larkspur.config"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The serial is what follows the '#'. Without one, npos + 1 wraps to 0 and the whole value
        // is taken.
        const std::string serial = header(r.out, "Control").substr(header(r.out, "Control").find('#') + 1);
        EXPECT_EQ(serial.size(), 14u) << serial;
        // Comparing as text gives the order of the numbers only because each serial has 14
        // characters; last starts empty, so the first serial passes.
        EXPECT_GT(serial, last);
        last = serial;
    }

    // Standard output, and a new Message-ID on every run.
    run_result first = control(box, {"rmgroup", "larkspur.old"});
    run_result second = control(box, {"rmgroup", "larkspur.old"});
    EXPECT_EQ(first.status, 0);
    // Were the first Message-ID absent and the second not, the comparison below would still pass;
    // this line rules that out.
    EXPECT_NE(header(first.out, "Message-ID"), "");
    EXPECT_NE(header(first.out, "Message-ID"), header(second.out, "Message-ID"));
}

// A refusal is no usage error: the status is 1, no usage text follows, and neither standard output
// nor the file named by -o gets any part of the article.
TEST(Control, WhatCheckWouldRejectIsRefused) {
    sandbox box;
    const std::vector<std::string> from = {"--from", "control@larkspur.test"};
    run_result r = control(box, {"newgroup", "larkspur.x", "--description", "Looks (Moderated) but is not.",
                                 "--from", "control@larkspur.test", "-o", "out"});
    EXPECT_EQ(r.err, written(
              "quillmar-control: error: the description of \"larkspur.x\" has \"(Moderated)\" inside it; it may only "
              "end the line, after one space\n"
              "quillmar-control: refused: the article would not pass check; nothing written.\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(box.exists("out"));

    // Problems of the list are shown at their lines in the list file.
    box.write("list", "larkspur.b\tB.\nother.a\tA.\nlarkspur.a Spaces.\n");
    r = control(box, {"checkgroups", "list", "--scope", "larkspur", "--newsgroups", "larkspur.config",
                      "--from", "control@larkspur.test"});
    EXPECT_EQ(r.err, written(
              "list:2: error: \"other.a\" lies outside the scope of the Control header\n"
              "list:3: error: newsgroups line for \"larkspur.a\" separates the name from the description with "
              "spaces; a tab is needed\n"
              "quillmar-control: refused: the article would not pass check; nothing written.\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

// Each problem is said once, where its user finds it: a list's at its line
// of the list file (both numbers of a group listed twice are lines of the
// file, whatever order the article sorts them in), the command line's once.
TEST(Control, EachProblemIsSaidOnceAtItsPlace) {
    sandbox box;
    const std::vector<std::string> from = {"--from", "control@larkspur.test"};
    struct row {
        const char* what;
        std::string list;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string refused = "quillmar-control: refused: the article would not pass check; nothing written.\n";
    const std::vector<row> rows = {
        {"a group listed twice, later in the sorted article", "larkspur.b\tB.\nlarkspur.a\tA.\nlarkspur.b\tB again.\n",
         {"checkgroups", "list", "--scope", "larkspur", "--newsgroups", "larkspur.config"},
         "list:3: error: \"larkspur.b\" is listed twice, first on line 1\n" + refused},
        {"a group listed twice, earlier in the sorted article", "larkspur.b\tZ.\n\nlarkspur.b\tA.\n",
         {"checkgroups", "list", "--newsgroups", "larkspur.config"},
         "list:3: error: \"larkspur.b\" is listed twice, first on line 1\n" + refused},
        {"a reserved name as the group of a newgroup", "",
         {"newgroup", "control.foo", "--description", "Foo."},
         "quillmar-control: error: group name \"control.foo\" begins with \"control\", reserved for special "
         "purposes\n" + refused},
        {"a reserved name as the group of an rmgroup, also in Newsgroups", "",
         {"rmgroup", "to.larkspur", "--newsgroups", "larkspur.config,to.larkspur"},
         "quillmar-control: error: group name \"to.larkspur\" begins with \"to\", reserved for special purposes\n" +
             refused},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        box.write("list", r.list);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), from.begin(), from.end());
        const run_result run = control(box, args);
        EXPECT_EQ(run.err, written(r.err));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 1);
    }
}

// The sandbox has no quillmar.ini while the rows run, so a row about a fault found later than a
// missing sender passes --from. Rows without it, such as the one for -o with no value, show that
// options are read before the sender is looked for.
TEST(Control, UsageErrors) {
    sandbox box;
    struct row {
        std::vector<std::string> args;
        std::string why;
    };
    const std::vector<row> rows = {
        {{}, "no command given"},
        {{"sign", "x"}, "unknown command sign"},
        {{"rmgroup", "larkspur.old"}, "--from ADDR is needed: no quillmar.ini can be read in the working directory"},
        {{"newgroup", "larkspur.x", "--from", "a@b.test"}, "newgroup needs --description TEXT"},
        {{"newgroup", "larkspur.x", "unmoderated", "--description", "X.", "--from", "a@b.test"},
         "newgroup takes \"moderated\" after GROUP, not \"unmoderated\""},
        {{"rmgroup", "larkspur.x", "--from", "Admin a@b.test"},
         "--from takes an e-mail address, local@domain, or Name <local@domain>"},
        {{"rmgroup", "larkspur.x", "--form=a@b.test"}, "unknown option --form for rmgroup"},
        {{"check", "--now", "yesterday", "a"}, "--now takes a date such as \"Wed, 16 Dec 2026 12:00:00 +0000\""},
        {{"check", "--later", "a"}, "unknown option --later for check"},
        {{"check", "a", "--now"}, "--now needs a value"},
        {{"rmgroup", "larkspur.x", "--scope", "larkspur", "--from", "a@b.test"}, "unknown option --scope for rmgroup"},
        {{"checkgroups", "list", "--from", "a@b.test"}, "checkgroups needs --newsgroups LIST"},
        {{"rmgroup", "larkspur.x", "-o"}, "-o needs a value"},
        {{"check"}, "check needs at least one FILE"},
    };
    for (const row& r : rows) {
        run_result run = control(box, r.args);
        EXPECT_EQ(run.err, written("quillmar-control: " + r.why + "\n" + usage));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 2);
    }
    // A sender given as a key's fingerprint is no address for the headers.
    box.write("quillmar.ini", "sender 0123456789ABCDEF0123456789ABCDEF01234567\n");
    // This comes after the loop because with a quillmar.ini present the third row would no longer
    // get its message.
    run_result run = control(box, {"rmgroup", "larkspur.x"});
    EXPECT_EQ(run.err, written("quillmar-control: --from ADDR is needed: the sender 0123456789ABCDEF0123456789ABCDEF01234567 "
                               "in quillmar.ini is not an e-mail address\n" + usage));
    EXPECT_EQ(run.status, 2);

    for (const char* alone : {"-h", "--help"}) {
        run = control(box, {alone});
        // Only the start is compared, so more help may follow the usage.
        EXPECT_TRUE(run.out.starts_with(written(usage)));
        EXPECT_EQ(run.status, 0);
    }
    run = control(box, {"--version"});
    // QUILLMAR_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(run.out, written("quillmar-control " QUILLMAR_VERSION "\n"));
    EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace e2e
