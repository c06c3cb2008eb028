// quillmar-control changes: from the list last published and the edited
// one to the batch of articles, in sending order, that brings servers in
// line; or the plan of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <regex>

#include "sandbox.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

run_result control(const sandbox& box, const std::vector<std::string>& args) {
    run_options options;
    options.program = from_env("QUILLMAR_E2E_CONTROL", QUILLMAR_CONTROL);
    return box.run(args, options);
}

// Each article of the batch in `dir`, in the order of the names: its name,
// Control (the serial as "#N"), Newsgroups, an empty line and its body; a
// carriage return before a line feed dropped.
std::string batch(const sandbox& box, const std::string& dir) {
    if (!fs::is_directory(box.path(dir))) return "(no directory)";
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(box.path(dir)))
        files[entry.path().filename().string()] =
            std::regex_replace(box.read(dir + "/" + entry.path().filename().string()), std::regex("\r\n"), "\n");
    std::string summary;
    for (const auto& file : files) {
        const std::string& name = file.first;
        const std::string& text = file.second;
        const auto value = [&](const std::string& header) {
            const std::size_t at = text.find("\n" + header + ": ") + header.size() + 3;
            return text.substr(at, text.find('\n', at) + 1 - at);
        };
        summary += "== " + name + "\nControl: " + std::regex_replace(value("Control"), std::regex("#[0-9]+"), "#N") +
                   "Newsgroups: " + value("Newsgroups") + "\n" + text.substr(text.find("\n\n") + 2);
    }
    return summary;
}

const std::string old_list =
    "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tGardens.\nlarkspur.old\tOld things.\n";

std::string added(const std::string& group, const std::string& description, bool moderated = false) {
    return group + " is a new " + (moderated ? "moderated" : "unmoderated") +
           " newsgroup. Please create it.\n\nFor your newsgroups file:\n" + group + "\t" + description + "\n";
}

std::string removed(const std::string& group) { return "Please remove the newsgroup " + group + ".\n"; }

TEST(Changes, ThePlanAndTheBatchOfEachKindOfChange) {
    struct row {
        const char* what;
        std::string old_text; // "-": OLD is "-"
        std::string new_text;
        std::string plan;     // --dry-run's standard output
        std::string err;      // standard error of both runs
        int status;
        std::string files;    // the batch, as batch() shows it
    };
    const std::string checkgroups_head = "Control: checkgroups larkspur #N\nNewsgroups: larkspur.config\n\n";
    const std::string signed_old =
        "Path: not-for-mail\nFrom: control@larkspur.test\nNewsgroups: larkspur.config\n"
        "Subject: cmsg checkgroups larkspur #99990101000000\nControl: checkgroups larkspur #99990101000000\n"
        "Approved: control@larkspur.test\nMessage-ID: <checkgroups.1@larkspur.test>\n"
        "Date: Wed, 16 Dec 2026 12:00:00 +0000\nSender: control@larkspur.test\n"
        "X-PGP-Sig: 1.0 Subject,Control,Message-ID,Date,From,Sender,Approved,Newsgroups\n"
        "\tiHUEARYKAB0WIQT0AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n\t=AAAA\n\n" + old_list;
    const row rows[] = {
        {"a group added", old_list, old_list + "larkspur.gardens.alpine\tAlpine plants.\n",
         "newgroup larkspur.gardens.alpine: new group\ncheckgroups: the 4 groups of new\n", "", 0,
         "== 1-newgroup-larkspur.gardens.alpine\nControl: newgroup larkspur.gardens.alpine\n"
         "Newsgroups: larkspur.gardens.alpine\n\n" + added("larkspur.gardens.alpine", "Alpine plants.") +
         "== 2-checkgroups\n" + checkgroups_head +
             "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tGardens.\n"
             "larkspur.gardens.alpine\tAlpine plants.\nlarkspur.old\tOld things.\n"},
        {"a group removed", old_list, "larkspur.gardens\tGardens.\n\nlarkspur.config\tThe hierarchy's business.\n",
         "rmgroup larkspur.old: no longer listed\ncheckgroups: the 2 groups of new\n", "", 0,
         "== 1-rmgroup-larkspur.old\nControl: rmgroup larkspur.old\nNewsgroups: larkspur.old\n\n" +
             removed("larkspur.old") + "== 2-checkgroups\n" + checkgroups_head +
             "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tGardens.\n"},
        {"a group renamed: removed and added", old_list,
         "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tGardens.\nlarkspur.older\tOld things.\n",
         "newgroup larkspur.older: new group\nrmgroup larkspur.old: no longer listed\n"
         "checkgroups: the 3 groups of new\n", "", 0,
         "== 1-newgroup-larkspur.older\nControl: newgroup larkspur.older\nNewsgroups: larkspur.older\n\n" +
             added("larkspur.older", "Old things.") +
             "== 2-rmgroup-larkspur.old\nControl: rmgroup larkspur.old\nNewsgroups: larkspur.old\n\n" +
             removed("larkspur.old") + "== 3-checkgroups\n" + checkgroups_head +
             "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tGardens.\nlarkspur.older\tOld things.\n"},
        {"a description changed in letter case only", old_list,
         "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tgardens.\nlarkspur.old\tOld things.\n",
         "newgroup larkspur.gardens: description changed\ncheckgroups: the 3 groups of new\n", "", 0,
         "== 1-newgroup-larkspur.gardens\nControl: newgroup larkspur.gardens\nNewsgroups: larkspur.gardens\n\n"
         "larkspur.gardens has changed: description changed. Please update it.\n\nFor your newsgroups file:\n"
         "larkspur.gardens\tgardens.\n"
         "== 2-checkgroups\n" + checkgroups_head +
             "larkspur.config\tThe hierarchy's business.\nlarkspur.gardens\tgardens.\nlarkspur.old\tOld things.\n"},
        {"made moderated", old_list,
         "larkspur.config\tThe hierarchy's business. (Moderated)\nlarkspur.gardens\tGardens.\n"
         "larkspur.old\tOld things.\n",
         "newgroup larkspur.config moderated: now moderated\ncheckgroups: the 3 groups of new\n", "", 0,
         "== 1-newgroup-larkspur.config\nControl: newgroup larkspur.config moderated\n"
         "Newsgroups: larkspur.config\n\n"
         "larkspur.config has changed: now moderated. Please update it.\n\nFor your newsgroups file:\n"
         "larkspur.config\tThe hierarchy's business. (Moderated)\n"
         "== 2-checkgroups\n" + checkgroups_head +
             "larkspur.config\tThe hierarchy's business. (Moderated)\nlarkspur.gardens\tGardens.\n"
             "larkspur.old\tOld things.\n"},
        {"both lists equal, in another order", old_list,
         "larkspur.old\tOld things.\nlarkspur.gardens\tGardens.\nlarkspur.config\tThe hierarchy's business.\n", "",
         "quillmar-control: no change from old to new; nothing written.\n", 0, "(no directory)"},
        {"OLD a signed checkgroups article: the serial follows its own", signed_old,
         old_list + "larkspur.trees\tTrees.\n",
         "newgroup larkspur.trees: new group\ncheckgroups: the 4 groups of new\n", "", 0,
         "== 1-newgroup-larkspur.trees\nControl: newgroup larkspur.trees\nNewsgroups: larkspur.trees\n\n" +
             added("larkspur.trees", "Trees.") + "== 2-checkgroups\n" + checkgroups_head + old_list +
             "larkspur.trees\tTrees.\n"},
        {"OLD -: every group is new", "-", old_list,
         "newgroup larkspur.config: new group\nnewgroup larkspur.gardens: new group\n"
         "newgroup larkspur.old: new group\ncheckgroups: the 3 groups of new\n", "", 0,
         "== 1-newgroup-larkspur.config\nControl: newgroup larkspur.config\nNewsgroups: larkspur.config\n\n" +
             added("larkspur.config", "The hierarchy's business.") +
             "== 2-newgroup-larkspur.gardens\nControl: newgroup larkspur.gardens\nNewsgroups: larkspur.gardens\n\n" +
             added("larkspur.gardens", "Gardens.") +
             "== 3-newgroup-larkspur.old\nControl: newgroup larkspur.old\nNewsgroups: larkspur.old\n\n" +
             added("larkspur.old", "Old things.") + "== 4-checkgroups\n" + checkgroups_head + old_list},
        {"a group listed twice", old_list, old_list + "larkspur.gardens\tMore gardens.\n", "",
         "new:4: error: \"larkspur.gardens\" is listed twice, first on line 2\n"
         "quillmar-control: refused: the lists have errors; nothing written.\n", 1, "(no directory)"},
        {"a group outside the scope, and a line without a tab", "larkspur.config\tThe hierarchy's business.\n"
         "larkspur.gardens Gardens.\n", old_list + "larch.gardens\tOther gardens.\n", "",
         "old:2: error: newsgroups line for \"larkspur.gardens\" separates the name from the description with "
         "spaces; a tab is needed\n"
         "new:4: error: \"larch.gardens\" lies outside the scope of the Control header\n"
         "quillmar-control: refused: the lists have errors; nothing written.\n", 1, "(no directory)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sandbox box;
        if (r.old_text != "-") box.write("old", r.old_text);
        box.write("new", r.new_text);
        const std::string old_name = r.old_text == "-" ? "-" : "old";
        const std::vector<std::string> common = {"changes", old_name, "new", "--newsgroups", "larkspur.config",
                                                 "--scope", "larkspur", "--from", "control@larkspur.test"};
        std::vector<std::string> args = common;
        args.push_back("--dry-run");
        const run_result plan = control(box, args);
        EXPECT_EQ(plan.out, written(r.plan));
        EXPECT_EQ(plan.err, written(std::regex_replace(r.err, std::regex("from old"), "from " + old_name)));
        EXPECT_EQ(plan.status, r.status);
        EXPECT_FALSE(box.exists("batch"));

        args = common;
        args.insert(args.end(), {"-o", "batch"});
        const run_result run = control(box, args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, written(std::regex_replace(r.err, std::regex("from old"), "from " + old_name)));
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(batch(box, "batch"), r.files);
        if (r.files == "(no directory)") continue;
        std::vector<std::string> check = {"check"};
        for (const fs::directory_entry& entry : fs::directory_iterator(box.path("batch")))
            check.push_back("batch/" + entry.path().filename().string());
        const run_result checked = control(box, check);
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(checked.status, 0);
        // Each article of the batch has a Message-ID of its own.
        std::set<std::string> ids;
        for (std::size_t i = 1; i < check.size(); ++i) {
            std::smatch id;
            const std::string text = box.read(check[i]);
            ASSERT_TRUE(std::regex_search(text, id, std::regex("\nMessage-ID: <[a-z]+\\.[0-9]{14}\\.[0-9a-f]{32}@larkspur\\.test>")))
                << check[i];
            ids.insert(id.str());
        }
        EXPECT_EQ(ids.size(), check.size() - 1);
        if (r.old_text == signed_old) {
            const std::string last = box.read("batch/2-checkgroups");
            EXPECT_NE(last.find(written("\nControl: checkgroups larkspur #99990101000001\n")), std::string::npos) << last;
        }
    }
}

TEST(Changes, TheBatchGoesIntoANewOrEmptyDirectoryOfTheUsersOwn) {
    sandbox box;
    box.write("old", old_list);
    box.write("new", old_list + "larkspur.trees\tTrees.\n");
    const auto changes = [&](const std::string& dir) {
        return control(box, {"changes", "old", "new", "--newsgroups", "larkspur.config", "--from",
                             "control@larkspur.test", "-o", dir});
    };
    fs::create_directory(box.path("empty"));
    run_result r = changes("empty");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(box.exists("empty/2-checkgroups"));

    r = changes("empty");
    EXPECT_EQ(r.err, written("quillmar-control: the directory empty is not empty: a batch goes into a new or empty "
                             "directory, never beside an earlier one.\n"));
    EXPECT_EQ(r.status, 1);

    box.write("file", "");
    r = changes("file");
    EXPECT_EQ(r.err, written("quillmar-control: file is not a directory.\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.read("file"), "");

    r = changes("absent/batch");
    EXPECT_TRUE(r.err.starts_with("quillmar-control: cannot make the directory absent/batch: ")) << r.err;
    EXPECT_EQ(r.status, 1);

    if (!windows()) {
        fs::create_directory(box.path("open"));
        fs::permissions(box.path("open"), fs::perms::others_write, fs::perm_options::add);
        r = changes("open");
        EXPECT_TRUE(r.err.starts_with("quillmar-control: the directory open may be written by others.\n"
                                      "quillmar-control: another user could add articles to the batch"))
            << r.err;
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(fs::is_empty(box.path("open")));
    }

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"changes", "old", "new", "--newsgroups", "x", "--from", "a@b.test"},
          std::vector<std::string>{"changes", "old", "new", "--newsgroups", "x", "--from", "a@b.test", "-o", "d",
                                   "--dry-run"},
          std::vector<std::string>{"changes", "old", "--newsgroups", "x", "--from", "a@b.test", "-o", "d"},
          std::vector<std::string>{"changes", "old", "new", "--from", "a@b.test", "-o", "d"}}) {
        r = control(box, args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(box.exists("d"));
    }
}

}  // namespace
}  // namespace e2e
