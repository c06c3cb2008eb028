// The settings reader over any text: what it stores is always one word of
// the text, and the text is applied line by line, each line on its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "settings/settings_store.h"

namespace {

constexpr std::array<quillmar::settings_key, 2> keys = {{{"pgp_path", 0}, {"sender", 1}}};

quillmar::settings_store applied(std::string_view text) {
    quillmar::settings_store store = quillmar::settings_create(keys);
    quillmar::apply_settings_text(store, text);
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quillmar::settings_store store = applied(text);

    for (const auto& value : store.values) {
        if (!value) continue;
        // A value is one word: it reaches the signer as one argument.
        FUZZ_CHECK(!value->empty());
        FUZZ_CHECK(value->find(' ') == std::string::npos);
        FUZZ_CHECK(value->find('\n') == std::string::npos);
        FUZZ_CHECK(text.find(*value) != std::string_view::npos);
    }

    // Applied again on top of itself, the text changes nothing: the last
    // line for a key decides, whatever came before.
    quillmar::settings_store twice = applied(text);
    quillmar::apply_settings_text(twice, text);
    FUZZ_CHECK(twice.values == store.values);

    // Cut at a line boundary, the two halves applied in order give the same
    // store as the whole: every line is applied once and on its own. A byte
    // order mark is passed over at the start of a text only, so a second
    // half that begins with one is read otherwise than the same line within
    // the whole.
    std::size_t cut = text.find('\n', text.size() / 2);
    if (cut != std::string_view::npos && !text.substr(cut + 1).starts_with("\xEF\xBB\xBF")) {
        quillmar::settings_store halves = applied(text.substr(0, cut + 1));
        quillmar::apply_settings_text(halves, text.substr(cut + 1));
        FUZZ_CHECK(halves.values == store.values);
    }
    return 0;
}
