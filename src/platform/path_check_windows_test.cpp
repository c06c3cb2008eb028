// The whole-path check on Windows, under Wine on the test machine: entries
// in a directory of this user's, and, where the system keeps access lists
// (Windows; not Wine, which shows one made from the Unix mode), a directory
// whose list lets everyone rename it.
#include "platform/path_check.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/temporary.h"
#include "platform/security_windows.h"
#include "trust/path_refusal.h"

namespace quillmar::platform {
namespace {

using quillmar::fault_words;
using quillmar::fix_words;
using quillmar::problem_words;

// GoogleTest builds a new fixture object for each test, so tests share no directory, and a.txt of
// one is not seen by another. The tests assert dir.made() before they use dir.
class PathCheckWindows : public ::testing::Test {
protected:
    temporary_directory dir{"quillmar-path-check-"};

    // The stream is a temporary that ends with its statement, so the file is flushed and closed
    // before the path is returned and the checks find no writer on it. A directory inside name, as
    // in shared\a.txt, must exist already. A failed write is not reported here.
    std::string make_file(const std::string& name, const std::string& text) {
        const std::string path = dir / name;
        std::ofstream(std::filesystem::path(dir.path() / name)) << text;
        return path;
    }
};

TEST_F(PathCheckWindows, AFileOfThisUsersInADirectoryOfTheirsPasses) {
    ASSERT_TRUE(dir.made());
    const std::string file = make_file("a.txt", "text\n");
    const checked_path checked = check_path(file, entry_rule::own_file);
    // The words after << are evaluated when the expectation fails, that is when there is a fault,
    // so an empty fault is not dereferenced.
    EXPECT_FALSE(checked.fault) << checked.fault->entry << " " << fault_words(*checked.fault);
    EXPECT_EQ(checked.physical, file);

    checked_file opened = open_checked(file, entry_rule::own_file);
    ASSERT_NE(opened.opened.file, nullptr);
    EXPECT_FALSE(opened.check.fault) << fault_words(*opened.check.fault);
    char line[16] = {};
    // Written in text mode, the file holds "text\r\n" on disk; getting "text\n" back shows that
    // open_checked opens it in text mode too.
    EXPECT_NE(std::fgets(line, sizeof line, opened.opened.file), nullptr);
    EXPECT_STREQ(line, "text\n");
    std::fclose(opened.opened.file);

    // No x exists: "." drops out and "x\.." cancels by name, so the physical path must come back
    // as the plain directory.
    const checked_path directory = check_path(dir.path().string() + "\\.\\x\\..", entry_rule::own_directory);
    EXPECT_FALSE(directory.fault) << fault_words(*directory.fault);
    EXPECT_EQ(directory.physical, dir.path().string());
}

TEST_F(PathCheckWindows, WhatIsMissingOrOfAnotherKindIsAFault) {
    ASSERT_TRUE(dir.made());
    const std::string missing = dir / "missing.txt";
    const checked_path absent = check_path(missing, entry_rule::own_file);
    ASSERT_TRUE(absent.fault);
    EXPECT_TRUE(absent.fault->missing);
    // With only the last name missing, the fault is placed at the entry itself.
    EXPECT_EQ(absent.fault->entry, missing);
    EXPECT_EQ(absent.fault->where, path_fault::place::entry);

    // Here the directory is missing as well, and the fault must name the first missing step, gone,
    // as a directory rather than the file below it.
    const checked_file unopened = open_checked(dir / "gone\\a.txt", entry_rule::own_file);
    EXPECT_EQ(unopened.opened.file, nullptr);
    ASSERT_TRUE(unopened.check.fault);
    EXPECT_TRUE(unopened.check.fault->missing);
    EXPECT_EQ(unopened.check.fault->entry, dir / "gone");
    EXPECT_EQ(unopened.check.fault->where, path_fault::place::directory);

    const std::string file = make_file("a.txt", "text\n");
    const checked_path not_directory = check_path(file, entry_rule::own_directory);
    ASSERT_TRUE(not_directory.fault);
    EXPECT_EQ(problem_words(not_directory.fault->problem), "is not a directory");
    const checked_file directory = open_checked(dir.path().string(), entry_rule::own_file);
    EXPECT_EQ(directory.opened.file, nullptr);
    ASSERT_TRUE(directory.check.fault);
    EXPECT_EQ(problem_words(directory.check.fault->problem), "is not a regular file");
}

// Puts a hand-made access list on the directory, reads it back to see that the system kept it, and
// then expects the fault to name the directory, although the file itself is this user's.
TEST_F(PathCheckWindows, ADirectoryAboveThatEveryoneMayRenameIsAFault) {
    ASSERT_TRUE(dir.made());
    const std::string shared = dir / "shared";
    ASSERT_TRUE(CreateDirectoryW(std::filesystem::path(dir.path() / "shared").c_str(), nullptr));
    const std::string file = make_file("shared\\a.txt", "text\n");

    // This user may do anything, everyone may rename it.
    std::vector<BYTE> acl_bytes(512);
    // The list is built in place in these bytes. Two entries of at most 76 bytes (8, and up to 68
    // for the SID) after an 8-byte header need 160, well within 512.
    PACL acl = reinterpret_cast<PACL>(acl_bytes.data());
    BYTE everyone[SECURITY_MAX_SID_SIZE], user[SECURITY_MAX_SID_SIZE];
    // Goes in as the room in the buffer and comes out as the length used; it is used again below
    // for the token's length.
    DWORD size = sizeof everyone;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE token_user[256];
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, token_user, sizeof token_user, &size));
    CloseHandle(token);
    // The Sid in TOKEN_USER points into token_user itself, so closing the token does not affect
    // it.
    CopySid(sizeof user, user, reinterpret_cast<TOKEN_USER*>(token_user)->User.Sid);
    ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(acl_bytes.size()), ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user));
    // DELETE on the directory is the right that lets everyone rename it; reading alone would not.
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | DELETE, everyone));
    std::wstring name = std::filesystem::path(dir.path() / "shared").wstring();
    // Only the access list is named as what to set, so the null owner, group and audit list leave
    // those as they are.
    if (SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                              nullptr) != ERROR_SUCCESS)
        GTEST_SKIP() << "this file system keeps no access list";
    // Wine takes the list and keeps showing one made from the Unix mode.
    DWORD error = 0;
    const std::optional<dacl::descriptor> kept = security_of(name, error);
    ASSERT_TRUE(kept && kept->dacl);
    // S-1-1-0 is the SID of Everyone. GTEST_SKIP returns from the test, so the expectations below
    // run only where the list really took hold.
    if (std::none_of(kept->dacl->begin(), kept->dacl->end(),
                     [](const dacl::grant& g) { return g.who.sid == "S-1-1-0" && (g.rights & DELETE); }))
        GTEST_SKIP() << "this system keeps no access list of its own";

    checked_file opened = open_checked(file, entry_rule::own_file);
    // The file is still opened and read: the caller reports what comes first.
    ASSERT_NE(opened.opened.file, nullptr);
    std::fclose(opened.opened.file);
    // Checking by name and checking while opening must report the same fault.
    for (const checked_path& checked : {check_path(file, entry_rule::own_file), opened.check}) {
        ASSERT_TRUE(checked.fault);
        EXPECT_EQ(checked.fault->entry, shared);
        EXPECT_EQ(checked.fault->where, path_fault::place::directory);
        EXPECT_EQ(problem_words(checked.fault->problem), "may be renamed or deleted by Everyone");
        // The star makes icacls read a SID, which works whatever language Windows names its groups
        // in. /inheritance:d first turns inherited entries into the directory's own, since
        // /remove:g cannot take away an inherited one.
        EXPECT_EQ(fix_words(checked.fault->fix), "use a folder of your own under %USERPROFILE%, or take the right away: icacls \"" +
                                          shared + "\" /inheritance:d /remove:g *S-1-1-0");
    }
}

// Under Wine, where a directory's list is made from its Unix mode: run.sh
// names a directory of mode 777 (QUILLMAR_WINDOWS_OPEN_DIRECTORY), which
// Wine shows as one in which everyone may rename and delete.
TEST(PathCheckWine, ADirectoryOthersMayWriteIsAFaultOfTheDirectory) {
    const wchar_t* given = _wgetenv(L"QUILLMAR_WINDOWS_OPEN_DIRECTORY");
    if (given == nullptr || *given == L'\0') GTEST_SKIP() << "QUILLMAR_WINDOWS_OPEN_DIRECTORY is not set";
    const std::filesystem::path open = given;
    // This directory is made below the open one, so the fault must come from further up the path
    // than the file's own directory.
    temporary_directory inside("quillmar-path-check-", open);
    ASSERT_TRUE(inside.made());
    const std::string file = inside / "a.txt";
    std::ofstream(std::filesystem::path(inside.path() / "a.txt")) << "text\n";

    const checked_path checked = check_path(file, entry_rule::own_file);
    ASSERT_TRUE(checked.fault);
    // Compared as text, so the variable has to spell the directory as check_path reports it.
    EXPECT_EQ(checked.fault->entry, open.string());
    EXPECT_EQ(checked.fault->where, path_fault::place::directory);
    EXPECT_EQ(problem_words(checked.fault->problem), "may be renamed or deleted by Everyone");
    EXPECT_FALSE(checked.fault->missing);
    // The physical path is filled in even when there is a fault.
    EXPECT_EQ(checked.physical, file);
}

}  // namespace
}  // namespace quillmar::platform
