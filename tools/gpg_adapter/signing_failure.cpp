#include "gpg_adapter/signing_failure.h"

#include <cstdio>
#include <vector>

#include "gnupg/colon_listing.h"
#include "gnupg/status_line.h"
#include "gpg_adapter/gpg_messages.h"

namespace quillmar::gpg_adapter {

namespace {

// libgpg-error's codes, the low 16 bits of a FAILURE status's number.
constexpr unsigned long no_secret_key_code = 17;        // GPG_ERR_NO_SECKEY
constexpr unsigned long unusable_secret_key_code = 54;  // GPG_ERR_UNUSABLE_SECKEY
// The last code has bit 15 set, which libgpg-error uses for system errors: 32870 is 32768 + 102.
// The 16-bit mask in fault_of keeps that bit, so such codes can be compared like the others.
constexpr unsigned long pass_phrase_codes[] = {
    85,    // GPG_ERR_NO_PIN_ENTRY
    86,    // GPG_ERR_PIN_ENTRY
    32870, // GPG_ERR_ENOTTY: pinentry found no terminal
};

// The number N of the first "[GNUPG:] FAILURE sign N" line; false when
// there is none.
bool failure_code(std::string_view status_lines, unsigned long& code) {
    for (const gnupg::status_line& line : gnupg::status_lines_of(status_lines)) {
        if (line.keyword != "FAILURE" || !line.args.starts_with("sign ")) continue;
        const std::string_view digits = line.args.substr(5);
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        code = std::stoul(std::string(digits));
        return true;
    }
    return false;
}

}  // namespace

signing_fault fault_of(std::string_view status_lines) {
    unsigned long number = 0;
    if (!failure_code(status_lines, number)) return signing_fault::unknown;
    // The higher bits say which component reported the error. 83918950 is 5 * 2^24 + 32870, so
    // 32870 is left.
    const unsigned long code = number & 0xFFFF;
    if (code == unusable_secret_key_code) return signing_fault::unusable_key;
    if (code == no_secret_key_code) return signing_fault::no_secret_key;
    for (unsigned long c : pass_phrase_codes)
        if (code == c) return signing_fault::no_pass_phrase;
    // Also the answer for known codes without a text here, such as 99, a cancelled pass phrase
    // prompt.
    return signing_fault::unknown;
}

std::string utc_time(long long seconds) {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds(seconds)};
    // floor rounds down, also before 1970, so the time of day is not negative. 1797511513 gives
    // day 20804, 2026-12-17, and 45913 seconds, 12:45:13.
    const auto day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss time{at - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return text;
}

std::string unusable_key_cause(std::string_view colon_listing, const std::string& user_id) {
    struct key {
        std::string_view validity, expires, capabilities, fingerprint;
    };
    // Each primary key with its subkeys, in the listing's order.
    std::vector<std::vector<key>> found;
    for (const gnupg::colon_record& record : gnupg::read_colon_listing(colon_listing)) {
        if (record.type == "sec") found.emplace_back();
        if (found.empty()) continue;
        if (record.type == "sec" || record.type == "ssb")
            found.back().push_back({record.validity, record.expires, record.capabilities, {}});
        else if (record.type == "fpr" && !found.back().empty() && found.back().back().fingerprint.empty())
            found.back().back().fingerprint = record.fingerprint();
    }
    using gpg_messages::fill;
    const auto when = [](std::string_view expires) {
        if (expires.empty() || expires.size() > 12 || expires.find_first_not_of("0123456789") != std::string_view::npos)
            return std::string();
        return fill(gpg_messages::expired_on, {utc_time(std::stoll(std::string(expires)))});
    };
    for (const std::vector<key>& keys : found) {
        const key& primary = keys.front();
        const std::string_view fpr = primary.fingerprint;
        if (primary.validity.find('r') != std::string_view::npos) return fill(gpg_messages::key_revoked, {user_id, fpr});
        const key* expired_subkey = nullptr;
        for (std::size_t i = 1; i < keys.size(); ++i)
            if (keys[i].capabilities.find('s') != std::string_view::npos &&
                keys[i].validity.find('e') != std::string_view::npos)
                expired_subkey = &keys[i];
        if (primary.validity.find('e') != std::string_view::npos)
            return fill(gpg_messages::key_expired,
                        {user_id, fpr, when(primary.expires), fpr,
                         expired_subkey ? fill(gpg_messages::also_subkeys, {fpr}) : std::string(), fpr});
        // A valid primary key whose signing subkeys have all expired.
        bool signing_subkey_left = primary.capabilities.find('s') != std::string_view::npos &&
                                   primary.validity.find_first_of("erdi") == std::string_view::npos;
        for (std::size_t i = 1; i < keys.size(); ++i)
            if (keys[i].capabilities.find('s') != std::string_view::npos &&
                keys[i].validity.find_first_of("erdi") == std::string_view::npos)
                signing_subkey_left = true;
        if (expired_subkey && !signing_subkey_left)
            return fill(gpg_messages::subkey_expired,
                        {user_id, expired_subkey->fingerprint, fpr, when(expired_subkey->expires), fpr, fpr});
        if (primary.capabilities.find('D') != std::string_view::npos)
            return fill(gpg_messages::key_disabled, {user_id, fpr, fpr});
    }
    return fill(gpg_messages::key_unusable, {user_id, user_id});
}

std::string no_secret_key_cause(const std::string& user_id, const std::string& home) {
    return gpg_messages::fill(gpg_messages::no_secret_key, {user_id, home});
}

std::string no_pass_phrase_cause(const std::string& user_id) {
    return gpg_messages::fill(gpg_messages::no_pass_phrase, {user_id});
}

}  // namespace quillmar::gpg_adapter
