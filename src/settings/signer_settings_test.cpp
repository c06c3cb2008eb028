#include "settings/signer_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_file.h"
#include "support/in_temporary_directory.h"

namespace quillmar {
namespace {

TEST(SignerSettings, TheFirstKeyWithoutValueIsReportedWithWhyQuillmarIniGivesNone) {
    struct row {
        const char* what;
        std::optional<std::string> ini; // nothing: no quillmar.ini
        std::string line;               // the failure's; empty when both values are there
        std::string cause;              // the failure's, whole or (when it names the
        bool cause_starts = false;      // working directory) its start
        signer_settings values;
    };
    const row rows[] = {
        {"no file", std::nullopt, "no value for pgp_path in quillmar.ini.",
         "there is no quillmar.ini in the working directory ", true, {}},
        {"neither key", "# nothing\n", "no value for pgp_path in quillmar.ini.",
         "quillmar.ini has no line for pgp_path.", false, {}},
        {"sender without value", "pgp_path signer\nsender\n", "no value for sender in quillmar.ini.",
         "quillmar.ini line 2 gives sender no value.", false, {}},
        {"both", "SENDER a@b\npgp_path signer\n", "", "", false, {"signer", "a@b"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        in_temporary_directory dir("quillmar-signer-settings.");
        ASSERT_TRUE(dir.made());
        if (c.ini) {
            ASSERT_TRUE(write_text_file(settings_file, *c.ini));
        }
        const quillmar_settings read = read_quillmar_settings();
        const std::optional<settings_store>& store = read.store;
        EXPECT_EQ(store.has_value(), c.ini.has_value());
        // Where it was looked for, and that it was missing where it was.
        EXPECT_TRUE(read.check.physical.ends_with("/" + std::string(settings_file))) << read.check.physical;
        EXPECT_EQ(read.check.fault.has_value() && read.check.fault->missing, !c.ini.has_value());

        const result<signer_settings> settings = required_settings(read);
        ASSERT_EQ(settings.ok(), c.line.empty());
        if (settings) {
            EXPECT_EQ(settings->pgp_path, c.values.pgp_path);
            EXPECT_EQ(settings->sender, c.values.sender);
        } else {
            EXPECT_EQ(settings.error().line, c.line);
            const std::string& cause = settings.error().cause;
            if (c.cause_starts)
                EXPECT_TRUE(cause.starts_with(c.cause)) << cause;
            else
                EXPECT_EQ(cause, c.cause);
        }
    }
}

// The cause is told from the text the run read and applied, never from
// the file read again: one changed in between changes nothing.
TEST(SignerSettings, TheCauseIsWhatTheRunReadNotTheFileAsItIsNow) {
    in_temporary_directory dir("quillmar-signer-settings.");
    ASSERT_TRUE(dir.made());
    ASSERT_TRUE(write_text_file(settings_file, "pgp_path signer\nsender\n"));
    const quillmar_settings read = read_quillmar_settings();
    ASSERT_TRUE(write_text_file(settings_file, "pgp_path signer\nsender a@b\n"));
    const result<signer_settings> settings = required_settings(read);
    ASSERT_FALSE(settings.ok());
    EXPECT_EQ(settings.error().cause, "quillmar.ini line 2 gives sender no value.");
}

}  // namespace
}  // namespace quillmar
