// Runs that share a working directory take turns at its working files: each
// signed article carries the signature of its own text.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "fixtures.h"
#include "sandbox.h"

namespace e2e {
namespace {

// `text` with its Subject line naming `group` instead of example.test.
std::string with_group(std::string text, const std::string& group) {
    const std::string subject = "Subject: cmsg newgroup example.test\n";
    return text.replace(text.find(subject), subject.size(), "Subject: cmsg newgroup " + group + "\n");
}

// Waits until the file `name` appears in the sandbox; false after a minute.
bool appears(const sandbox& box, const std::string& name) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!box.exists(name))
        if (std::chrono::steady_clock::now() > give_up) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

TEST(SharedDirectory, OverlappingRunsEachSignTheirOwnArticle) {
    // The stand-in waits between reading pgp.tmp and writing pgp.asc, and
    // its armor encodes the text it read.
    constexpr int runs = 8, rounds = 3;
    sandbox box;
    box.write_settings();
    for (int round = 0; round < rounds; ++round) {
        std::vector<started_run> started;
        for (int i = 0; i < runs; ++i) {
            const std::string n = std::to_string(round * runs + i);
            box.write("article-" + n, with_group(article, "example.group" + n));
        }
        for (int i = 0; i < runs; ++i) {
            const std::string n = std::to_string(round * runs + i);
            started.push_back(box.start({"article-" + n, "signed-" + n}, signer_mode("slow")));
        }
        for (int i = 0; i < runs; ++i) {
            const std::string n = std::to_string(round * runs + i);
            SCOPED_TRACE("run " + n);
            run_result r = started[static_cast<std::size_t>(i)].wait();
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "") << r.err;
            const std::string group = "example.group" + n;
            EXPECT_EQ(box.read("signed-" + n),
                      signed_by_pgp2(with_group(headers, group), with_group(signing_input, group), body));
        }
        EXPECT_FALSE(box.exists("pgp.tmp"));
        EXPECT_FALSE(box.exists("pgp.asc"));
    }
}

TEST(SharedDirectory, ARunKilledWhileItHoldsTheLockDoesNotHoldUpTheNext) {
    // Against quillmar.exe under Wine too: the process the harness started
    // is the Windows program, and Wine frees its locks when it is killed.
    sandbox box;
    box.write_settings();
    box.write("article", article);
    started_run holder = box.start({"article", "first"}, signer_mode("wait"));
    ASSERT_TRUE(appears(box, "signer-started"));
    kill(holder.pid(), SIGKILL);
    EXPECT_EQ(holder.wait().status, 128 + SIGKILL);

    run_result next = box.run({"article", "signed"});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.out, "");
    EXPECT_EQ(box.read("signed"), signed_by_pgp2(headers, signing_input, body));
    EXPECT_FALSE(box.exists("first"));
}

// What a run that waited for the lock says on standard error.
const std::string waiting =
    "quillmar.exe: waiting for another run in this directory to end (it holds quillmar.lock).\n";

TEST(SharedDirectory, TheSignerOfAKilledRunNeverPassesItsSignatureToTheNext) {
    // Run 1 is killed (SIGKILL) while its signer sleeps; the signer writes
    // pgp.asc three seconds later. On POSIX the signer holds the run's lock
    // until it ends, so the next run waits (and says so), then deletes that
    // pgp.asc and has its own signer sign; on Windows the signer is ended
    // with its run.
    struct row {
        const char* what;
        const char* mode;
        int status;
        std::string out, err;
    };
    const std::string failed = "quillmar.exe: the signer " + stand_in_signer() + " ended with exit status 1.\n";
    const row rows[] = {
        {"the next signer fails", "none", 1, "quillmar.exe: could not open pgp.asc for input.\n", failed},
        {"the next signer signs", "pgp2", 0, "", ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write("article", article);
        const std::string group = "example.second";
        box.write("article-2", with_group(article, group));
        run_options first = signer_mode("sleep");
        first.env.push_back({"STANDIN_SLEEP_MS", "3000"});
        started_run holder = box.start({"article", "first"}, first);
        ASSERT_TRUE(appears(box, "signer-started"));
        const auto killed = std::chrono::steady_clock::now();
        kill(holder.pid(), SIGKILL);
        EXPECT_EQ(holder.wait().status, 128 + SIGKILL);

        run_result next = box.run({"article-2", "signed"}, signer_mode(c.mode));
        EXPECT_EQ(next.status, c.status);
        EXPECT_EQ(next.out, written(c.out));
        EXPECT_EQ(next.err, written((windows() ? "" : waiting) + c.err));
        if (c.status == 0)
            EXPECT_EQ(box.read("signed"),
                      signed_by_pgp2(with_group(headers, group), with_group(signing_input, group), body));
        else
            EXPECT_FALSE(box.exists("signed"));
        // Nothing of the first signer comes later either.
        std::this_thread::sleep_until(killed + std::chrono::milliseconds(3500));
        EXPECT_FALSE(box.exists("pgp.asc"));
        EXPECT_FALSE(box.exists("first"));
    }
}

TEST(SharedDirectory, ARunEndedBySigtermOrSighupEndsItsSignerFirst) {
    if (windows()) GTEST_SKIP() << "POSIX signals";
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // The signer would write pgp.asc a second and a half after it started.
        sandbox box;
        box.write_settings();
        box.write("article", article);
        run_options options = signer_mode("sleep");
        options.env.push_back({"STANDIN_SLEEP_MS", "1500"});
        started_run run = box.start({"article", "signed"}, options);
        ASSERT_TRUE(appears(box, "signer-started"));
        kill(run.pid(), sig);
        run_result r = run.wait();
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_EQ(r.out, "");
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_FALSE(box.exists("pgp.asc")) << "the signer went on after its run ended";
        EXPECT_EQ(box.read("pgp.tmp"), written(signing_input)) << "the working files stay";
        EXPECT_FALSE(box.exists("signed"));
    }
}

TEST(SharedDirectory, ASignerThatIgnoresSigtermIsKilledFiveSecondsLater) {
    if (windows()) GTEST_SKIP() << "POSIX signals";
    sandbox box;
    box.write_settings();
    box.write("article", article);
    started_run run = box.start({"article", "signed"}, signer_mode("stubborn"));
    ASSERT_TRUE(appears(box, "signer-started"));
    std::string pid;
    for (int i = 0; i < 1000 && (pid = box.read("signer-started")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(pid.empty());
    const auto sent = std::chrono::steady_clock::now();
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait().status, 128 + SIGTERM);
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::seconds(20));
    // The run waited for it: not even a zombie is left.
    errno = 0;
    EXPECT_EQ(kill(std::stoi(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(box.exists("pgp.asc"));
}

TEST(SharedDirectory, RunsInDifferentDirectoriesDoNotWaitForEachOther) {
    sandbox busy, other;
    busy.write_settings();
    busy.write("article", article);
    other.write_settings();
    other.write("article", article);
    started_run holder = busy.start({"article", "signed"}, signer_mode("wait"));
    ASSERT_TRUE(appears(busy, "signer-started"));

    run_result r = other.run({"article", "signed"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(other.read("signed"), signed_by_pgp2(headers, signing_input, body));
    EXPECT_FALSE(busy.exists("signed")) << "the other run finished first";
}

}  // namespace
}  // namespace e2e
