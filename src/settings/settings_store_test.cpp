#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <array>

namespace quillmar {
namespace {

constexpr std::array<settings_key, 2> keys = {{{"pgp_path", 0}, {"sender", 1}}};

std::optional<std::string> value(const settings_store& store, int slot) {
    const std::string* v = settings_get(&store, slot);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

TEST(SettingsStore, GetAndSetStayInsideTheStore) {
    settings_store store = settings_create(keys);
    EXPECT_EQ(store.count, 2);
    EXPECT_EQ(settings_get(&store, 0), nullptr);
    std::string_view text = "gpg";
    EXPECT_TRUE(settings_set(&store, 0, &text));
    EXPECT_EQ(value(store, 0), "gpg");
    EXPECT_FALSE(settings_set(&store, 2, &text));
    EXPECT_FALSE(settings_set(&store, -1, &text));
    EXPECT_FALSE(settings_set(nullptr, 0, &text));
    EXPECT_EQ(settings_get(&store, 2), nullptr);
    EXPECT_EQ(settings_get(&store, -1), nullptr);
    EXPECT_EQ(settings_get(nullptr, 0), nullptr);
    EXPECT_TRUE(settings_set(&store, 0, nullptr));
    EXPECT_EQ(settings_get(&store, 0), nullptr);
    EXPECT_TRUE(settings_set(&store, 1, &text));
    EXPECT_TRUE(settings_destroy(&store));
    EXPECT_EQ(settings_get(&store, 1), nullptr);
    EXPECT_FALSE(settings_destroy(nullptr));
}

TEST(SettingsFile, LinesAreAppliedByTheirRules) {
    using opt = std::optional<std::string>;
    struct row {
        const char* what;
        std::string text;
        opt pgp_path;
        opt sender;
    };
    const row rows[] = {
        {"plain", "pgp_path /usr/bin/pgp\nsender news@example.org\n", "/usr/bin/pgp", "news@example.org"},
        {"key in capitals", "PGP_PATH /usr/bin/pgp\n", "/usr/bin/pgp", std::nullopt},
        {"two spaces and a further word", "sender  a@b more words\n", std::nullopt, "a@b"},
        {"tab does not separate", "sender\ta@b\n", std::nullopt, std::nullopt},
        {"tab belongs to the value", "sender a@b\tc\n", std::nullopt, "a@b\tc"},
        {"key alone empties the slot", "sender a@b\nsender\n", std::nullopt, std::nullopt},
        {"key and spaces empty the slot", "sender a@b\nsender   \n", std::nullopt, std::nullopt},
        {"later line wins", "sender a@b\nsender c@d\n", std::nullopt, "c@d"},
        {"last line without line feed", "sender a@b", std::nullopt, "a@b"},
        {"comment", "#sender a@b\n", std::nullopt, std::nullopt},
        {"leading space", " sender a@b\n", std::nullopt, std::nullopt},
        {"leading tab", "\tsender a@b\n", std::nullopt, std::nullopt},
        {"leading control byte", "\x01sender a@b\n", std::nullopt, std::nullopt},
        {"8-bit first byte is examined", "\xe9sender a@b\nsender x\n", std::nullopt, "x"},
        {"unknown key", "user a@b\n", std::nullopt, std::nullopt},
        {"key must match whole", "senders a@b\n", std::nullopt, std::nullopt},
        {"one character line is skipped", "x\nsender a@b\n", std::nullopt, "a@b"},
        {"value longer than any buffer", "sender " + std::string(5000, 'u') + "\n", std::nullopt,
         std::string(5000, 'u')},
        {"line longer than any buffer is one line",
         "sender " + std::string(5000, 'u') + " pgp_path x\n", std::nullopt, std::string(5000, 'u')},
        {"empty file", "", std::nullopt, std::nullopt},
        {"CR LF line ends", "pgp_path /usr/bin/pgp\r\nsender a@b\r\n", "/usr/bin/pgp", "a@b"},
        {"CR LF after a key alone", "sender a@b\r\nsender\r\n", std::nullopt, std::nullopt},
        {"CR LF after spaces", "sender a@b \r\n", std::nullopt, "a@b"},
        {"CR inside the value stays", "sender a\rb\n", std::nullopt, "a\rb"},
        {"CR at the end of the file stays", "sender a@b\r", std::nullopt, "a@b\r"},
        {"only the CR next to the line feed goes", "sender a@b\r\r\n", std::nullopt, "a@b\r"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        settings_store store = settings_create(keys);
        apply_settings_text(store, c.text);
        EXPECT_EQ(value(store, 0), c.pgp_path);
        EXPECT_EQ(value(store, 1), c.sender);
    }
}

TEST(SettingsFile, TwoCharacterLineIsExamined) {
    constexpr std::array<settings_key, 1> short_keys = {{{"ab", 0}}};
    settings_store store = settings_create(short_keys);
    apply_settings_text(store, "ab\n");
    EXPECT_EQ(settings_get(&store, 0), nullptr);
    std::string_view v = "kept";
    settings_set(&store, 0, &v);
    apply_settings_text(store, "a\n");  // too short: skipped
    EXPECT_EQ(value(store, 0), "kept");
    apply_settings_text(store, "ab\n"); // examined: the key without value empties it
    EXPECT_EQ(settings_get(&store, 0), nullptr);
}

TEST(SettingsFile, MissingFileLeavesTheStoreAsItWas) {
    settings_store store = settings_create(keys);
    EXPECT_FALSE(load_settings(&store, "no-such-dir/quillmar.ini"));
    EXPECT_FALSE(load_settings(nullptr, "quillmar.ini"));
    EXPECT_EQ(settings_get(&store, 0), nullptr);
}

TEST(SettingsFile, DiagnosisSaysWhyAKeyHasNoValue) {
    using kind = setting_diagnosis::kind;
    struct row {
        const char* what;
        std::string_view text;
        kind what_kind;
        std::size_t line;
        char sign;
    };
    const row rows[] = {
        {"value", "# c\nSENDER a@b\n", kind::has_value, 0, 0},
        {"empty text", "", kind::no_line, 0, 0},
        {"other keys only", "pgp_path x\n# sender a@b\n", kind::no_line, 0, 0},
        {"key alone", "sender\n", kind::no_value, 1, 0},
        {"emptied by a later line", "sender a\n\nsender   \n", kind::no_value, 3, 0},
        {"set again after emptied", "sender\nsender a\n", kind::has_value, 0, 0},
        {"tab after the key", "x y\nSender\ta@b\n", kind::tab_after_key, 2, 0},
        {"equals sign", "sender=a@b\n", kind::sign_after_key, 1, '='},
        {"colon", "sender: a@b\n", kind::sign_after_key, 1, ':'},
        {"a longer key is another key", "senders a@b\n", kind::no_line, 0, 0},
        {"indented with a space", "  sender a@b\n", kind::indented, 1, 0},
        {"indented with a tab", "\tsender a@b\n", kind::indented, 1, 0},
        {"a near miss does not hide the line that empties", "sender=a\nsender\n", kind::no_value, 2, 0},
        {"no line feed at the end", "sender", kind::no_value, 1, 0},
        // Notepad's UTF-8 byte order mark is not part of the first key.
        {"after a byte order mark", "\xEF\xBB\xBFsender a@b\n", kind::has_value, 0, 0},
        {"after a byte order mark, without value", "\xEF\xBB\xBFsender\n", kind::no_value, 1, 0},
        {"a byte order mark further on is text", "x y\n\xEF\xBB\xBFsender a@b\n", kind::no_line, 0, 0},
        // Lines that end in a carriage return alone make one line.
        {"lone carriage returns", "pgp_path p\rsender a@b\r", kind::lone_carriage_returns, 0, 0},
        {"lone carriage returns, first key", "sender a@b\rpgp_path p\r", kind::has_value, 0, 0},
        {"CR LF line ends", "pgp_path p\r\nsender a@b\r\n", kind::has_value, 0, 0},
        {"CR LF, the key missing", "pgp_path p\r\n", kind::no_line, 0, 0},
        {"a line that says more comes first", "pgp_path p\rx\nsender=a\n", kind::sign_after_key, 2, '='},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        setting_diagnosis d = diagnose_setting(c.text, "sender");
        EXPECT_EQ(d.what, c.what_kind);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.sign, c.sign);
        // The diagnosis agrees with what the reader applies.
        settings_store store = settings_create(keys);
        apply_settings_text(store, c.text);
        EXPECT_EQ(settings_get(&store, 1) != nullptr, c.what_kind == kind::has_value);
    }
}

}  // namespace
}  // namespace quillmar
