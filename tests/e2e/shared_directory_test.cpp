// Runs that share a working directory take turns at its working files: each
// signed article carries the signature of its own text.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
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
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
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
