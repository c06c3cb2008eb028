/*
 * Checks the settings store and the settings file reader against small fixed inputs, mostly as
 * tables of rows that name an input and its expected result. A row or test builds its own store
 * over the two-key table below, feeds it text directly or through a temporary file, and reads the
 * slots back by number. The first tests cover slot bounds and ownership, the next ones line
 * parsing, encoding detection and file loading. The last one runs the diagnosis and the reader
 * over the same text, so that the two cannot drift apart unnoticed.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <type_traits>

#include "common/text_file.h"

namespace quillmar {
namespace {

// Slot numbers equal positions because apply_line passes the matching entry's position to
// settings_set, while the tests read by number: 0 for pgp_path, 1 for sender. A store keeps only a
// span of this array, so the array has to outlive it, as it does at namespace scope.
constexpr std::array<settings_key, 2> keys = {{{"pgp_path", 0}, {"sender", 1}}};

// Copies the slot's text, so the result stays valid after the slot is set again or the store is
// destroyed; settings_get alone returns a view into the store.
std::optional<std::string> value(const settings_store& store, int slot) {
    const std::optional<std::string_view> v = settings_get(store, slot);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

// There is no store that is not there: the store's functions take it by
// reference.
static_assert(!std::is_invocable_v<decltype(&settings_get), std::nullptr_t, int>);
// The slot and text types given here are acceptable, so the null in the store's place is what
// makes the call ill-formed. Changing the parameter to a pointer would stop compilation here.
static_assert(!std::is_invocable_v<decltype(&settings_set), std::nullptr_t, int, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&settings_destroy), std::nullptr_t>);
static_assert(!std::is_invocable_v<decltype(&load_settings), std::nullptr_t, std::string>);

TEST(SettingsStore, GetAndSetStayInsideTheStore) {
    settings_store store = settings_create(keys);
    EXPECT_EQ(store.values.size(), 2u);
    EXPECT_EQ(settings_get(store, 0), std::nullopt);
    std::string_view text = "gpg";
    EXPECT_TRUE(settings_set(store, 0, text));
    EXPECT_EQ(value(store, 0), "gpg");
    // Two keys give slots 0 and 1, so 2 is the first slot past the end.
    EXPECT_FALSE(settings_set(store, 2, text));
    // A negative slot has to be refused before index_of casts it to an unsigned type.
    EXPECT_FALSE(settings_set(store, -1, text));
    EXPECT_EQ(settings_get(store, 2), std::nullopt);
    EXPECT_EQ(settings_get(store, -1), std::nullopt);
    // Emptying a slot counts as success: false is kept for a slot outside the store.
    EXPECT_TRUE(settings_set(store, 0, std::nullopt));
    EXPECT_EQ(settings_get(store, 0), std::nullopt);
    // Filled just before the store is destroyed, so that finding nothing afterwards shows the
    // value was released and not merely absent.
    EXPECT_TRUE(settings_set(store, 1, text));
    settings_destroy(store);
    EXPECT_EQ(settings_get(store, 1), std::nullopt);
    // Destroyed, the store has no slot left to set.
    EXPECT_TRUE(store.values.empty());
    EXPECT_FALSE(settings_set(store, 0, text));
}

TEST(SettingsStore, TheStoreKeepsItsOwnCopy) {
    settings_store store = settings_create(keys);
    std::string text = "gpg";
    settings_set(store, 0, text);
    // A store that held a view of the caller's string would not still read gpg after this.
    text = "pgp";
    EXPECT_EQ(value(store, 0), "gpg");
}

// The value is the second word, however many spaces precede it. In "sender  a@b more words" the
// key ends at the space at index 6, the value starts at index 8, the first character that is not a
// space, and ends before the space at index 11.
TEST(SettingsFile, LinesAreAppliedByTheirRules) {
    using opt = std::optional<std::string>;
    struct row {
        const char* what;
        // Owns its text because some rows are built at run time from 5000 repeated letters.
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
        // A new store for each row keeps a value set by one row from satisfying the next.
        settings_store store = settings_create(keys);
        apply_settings_text(store, c.text);
        // Both slots are checked, so a line that wrongly sets the other key fails too: "pgp_path
        // x" further along a sender line must leave slot 0 empty.
        EXPECT_EQ(value(store, 0), c.pgp_path);
        EXPECT_EQ(value(store, 1), c.sender);
    }
}

// The length test in is_skipped counts the line feed: "ab\n" has 3 bytes and is examined, "a\n"
// has 2 and is skipped.
TEST(SettingsFile, TwoCharacterLineIsExamined) {
    constexpr std::array<settings_key, 1> short_keys = {{{"ab", 0}}};
    settings_store store = settings_create(short_keys);
    apply_settings_text(store, "ab\n");
    EXPECT_EQ(settings_get(store, 0), std::nullopt);
    // A skipped line and an examined key without a value differ only if the slot holds something
    // first.
    settings_set(store, 0, "kept");
    apply_settings_text(store, "a\n");  // too short: skipped
    EXPECT_EQ(value(store, 0), "kept");
    apply_settings_text(store, "ab\n"); // examined: the key without value empties it
    EXPECT_EQ(settings_get(store, 0), std::nullopt);
}

TEST(SettingsFile, MissingFileLeavesTheStoreAsItWas) {
    settings_store store = settings_create(keys);
    EXPECT_FALSE(load_settings(store, "no-such-dir/quillmar.ini"));
    EXPECT_EQ(settings_get(store, 0), std::nullopt);
    // The reader says why, in what it returns.
    const settings_file_text read = read_settings_file("no-such-dir/quillmar.ini");
    EXPECT_EQ(read.status, settings_file_status::cannot_open);
    // The errno of the failed open passes through settings_text_of unchanged; here the directory
    // itself is missing.
    EXPECT_EQ(read.error, ENOENT);
}

TEST(SettingsFile, EncodingIsDecidedByTheBytes) {
    using enum settings_encoding;
    struct row {
        // Rows with embedded NULs need the sv suffix, since a view made from a plain literal ends
        // at the first NUL.
        std::string_view bytes;
        settings_encoding expected;
    };
    using namespace std::string_view_literals;
    // The sequence E2 82 is cut short by the line feed: its lead byte asks for three bytes, three
    // are there, but 0A is no continuation byte. The ANSI literals are split after \xFC because a
    // hex escape would otherwise take the following f and e as digits.
    const row rows[] = {
        {"pgp_path signer\n", utf8},
        {"", utf8},
        {"pgp_path C:\\Users\\\xD0\x94\xD0\xBC\\signer.exe\n", utf8}, // Cyrillic
        {"pgp_path \xE7\xBD\xB2\xE5\x90\x8D\\s.exe\n", utf8},            // CJK
        {"pgp_path \xF0\x9F\x94\x8F\n", utf8},                              // past U+FFFF
        {"\xEF\xBB\xBFpgp_path \xD0\x94\n", utf8},                         // byte order mark
        {"\xEF\xBB\xBFpgp_path Pr\xFC" "fer\n", system},                    // and then ANSI
        {"pgp_path C:\\Pr\xFC" "fer\\s.exe\n", system},                    // ANSI: u umlaut
        {"pgp_path \x81\x40\n", system},                                      // stray continuation
        {"pgp_path \xD0\n", system},                                          // cut short
        {"pgp_path \xC0\xAF\n", system},                                      // overlong
        {"pgp_path \xE0\x80\xAF\n", system},                                 // overlong
        {"pgp_path \xED\xA0\x80\n", system},                                 // surrogate
        {"pgp_path \xF4\x90\x80\x80\n", system},                            // past U+10FFFF
        {"pgp_path \xE2\x82\n", system},                                      // cut short
        {"\xFF\xFEp\0g\0"sv, utf16},
        {"\xFE\xFF\0p\0g"sv, utf16},
        {"p\0g\0p\0"sv, utf16},
        {"\0p\0g\0p"sv, utf16},
    };
    for (const row& c : rows) {
        // Prints the bytes in escaped form, NULs included, since many rows are not readable text.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(settings_encoding_of(c.bytes), c.expected);
    }
}

TEST(SettingsFile, ByteOrderMarkIsNotPartOfTheFirstKeyAndUtf16IsNotRead) {
    const std::string path = testing::TempDir() + "quillmar-settings-encoding.ini";
    settings_store store = settings_create(keys);
    ASSERT_TRUE(write_text_file(path, "\xEF\xBB\xBFpgp_path signer\nsender a@b\n"));
    EXPECT_TRUE(load_settings(store, path));
    EXPECT_EQ(value(store, 0), "signer");
    EXPECT_EQ(value(store, 1), "a@b");

    // The length is given because the literal contains NULs: without it the string would end after
    // the first three bytes.
    ASSERT_TRUE(write_text_file(path, std::string("\xFF\xFEp\0g\0", 6)));
    const settings_file_text read = read_settings_file(path);
    EXPECT_EQ(read.status, settings_file_status::utf16);
    EXPECT_EQ(read.text, "");
    // The same store is used again on purpose: load_settings returns before applying anything, so
    // the values from the first file must survive.
    EXPECT_FALSE(load_settings(store, path));
    EXPECT_EQ(value(store, 0), "signer") << "the store stays as it was";
    std::remove(path.c_str());
}

TEST(SettingsFile, DiagnosisSaysWhyAKeyHasNoValue) {
    using kind = setting_diagnosis::kind;
    struct row {
        const char* what;
        std::string_view text;
        kind what_kind;
        // Counted from 1 with blank and comment lines included, so the emptying line in "sender
        // a\n\nsender   \n" is 3; it is 0 where no single line explains the result.
        std::size_t line;
        // Holds the character found after the key for sign_after_key, and 0 for the other kinds.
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
        // The key is passed in lowercase because it is compared with keys that parse_line has
        // already lowercased.
        setting_diagnosis d = diagnose_setting(c.text, "sender");
        EXPECT_EQ(d.what, c.what_kind);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.sign, c.sign);
        // The diagnosis agrees with what the reader applies.
        settings_store store = settings_create(keys);
        apply_settings_text(store, c.text);
        // Slot 1 is sender, the key diagnosed above. It must hold a value exactly when the
        // diagnosis is has_value, so a change to the line rules in only one of the two functions
        // shows up here.
        EXPECT_EQ(settings_get(store, 1).has_value(), c.what_kind == kind::has_value);
    }
}

}  // namespace
}  // namespace quillmar
