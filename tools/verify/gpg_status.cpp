#include "verify/gpg_status.h"

#include <vector>

#include "common/ascii.h"
#include "common/shown_text.h"
#include "gnupg/status_line.h"
#include "verify/verify_messages.h"

namespace quillmar::verify {

namespace {

using gnupg::arguments_after;
using gnupg::status_arguments;

// How bad each outcome is: the worst signature decides.
int weight(gpg_verdict::kind k) {
    // gpg_failed, the value a verdict starts with, must stay the lowest, or the first signature
    // could not replace it.
    switch (k) {
    case gpg_verdict::gpg_failed: return 0;
    case gpg_verdict::good: return 1;
    case gpg_verdict::expired_key: return 2;
    case gpg_verdict::expired_sig: return 3;
    case gpg_verdict::unusable: return 4;
    case gpg_verdict::unknown_key: return 5;
    case gpg_verdict::revoked_key: return 6;
    case gpg_verdict::bad: return 7;
    }
    return 0;
}

// True for a line whose key id or fingerprint is not hexadecimal digits:
// gpg writes no such line, and nothing of it is taken.
bool malformed(std::string_view keyword, std::string_view args) {
    const std::vector<std::string_view> parts = status_arguments(args);
    if (keyword == "VALIDSIG")
        return !all_hex_digits(parts[0]) || (parts.size() > 9 && !parts[9].empty() && !all_hex_digits(parts[9]));
    if (keyword == "ERRSIG" && parts.size() > 6 && !parts[6].empty() && !all_hex_digits(parts[6])) return true;
    for (std::string_view k : {"KEY_CONSIDERED", "GOODSIG", "BADSIG", "ERRSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG"})
        if (keyword == k) return !all_hex_digits(parts[0]);
    return false;
}

}  // namespace

gpg_verdict read_gpg_status(std::string_view status_lines, int exit_status) {
    gpg_verdict verdict;
    bool valid = false, any_signature = false;
    std::vector<std::string_view> considered; // the fingerprints of the keys gpg looked at
    // Takes the signature when it is the worst yet; true when it did.
    auto note = [&](gpg_verdict::kind k, std::string_view args, bool with_user_id) {
        if (weight(k) <= weight(verdict.result)) return false;
        verdict.result = k;
        verdict.key_id = status_arguments(args)[0];
        verdict.user_id = with_user_id ? gnupg::unescaped_status_text(arguments_after(args, 1)) : "";
        verdict.fingerprint.clear();
        verdict.issuer.clear();
        for (std::string_view fpr : considered)
            if (!verdict.key_id.empty() && fpr.ends_with(verdict.key_id)) verdict.fingerprint = fpr;
        return true;
    };
    for (const auto& [keyword, args] : gnupg::status_lines_of(status_lines)) {
        for (std::string_view k : {"NEWSIG", "GOODSIG", "BADSIG", "ERRSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG"})
            any_signature = any_signature || keyword == k;
        if (malformed(keyword, args)) note(gpg_verdict::unusable, "", false);
        else if (keyword == "KEY_CONSIDERED") considered.push_back(status_arguments(args)[0]);
        else if (keyword == "GOODSIG") note(gpg_verdict::good, args, true);
        else if (keyword == "BADSIG") note(gpg_verdict::bad, args, true);
        else if (keyword == "EXPSIG") note(gpg_verdict::expired_sig, args, true);
        else if (keyword == "EXPKEYSIG") note(gpg_verdict::expired_key, args, true);
        else if (keyword == "REVKEYSIG") note(gpg_verdict::revoked_key, args, true);
        else if (keyword == "ERRSIG") {
            // The sixth argument is the reason: 9 for a missing public key.
            std::vector<std::string_view> parts = status_arguments(args);
            // The seventh, from GnuPG 2.2 on, the issuer's fingerprint.
            bool no_key = parts.size() > 5 && parts[5] == "9";
            if (note(no_key ? gpg_verdict::unknown_key : gpg_verdict::unusable, args, false) && parts.size() > 6)
                verdict.issuer = parts[6];
        } else if (keyword == "VALIDSIG") {
            // The first argument is the signing key's fingerprint, the tenth,
            // when present, the primary key's.
            std::vector<std::string_view> parts = status_arguments(args);
            std::string_view primary = parts.size() > 9 && !parts[9].empty() ? parts[9] : parts[0];
            if (verdict.fingerprint.empty() ||
                (!verdict.key_id.empty() &&
                 (parts[0].ends_with(verdict.key_id) || primary.ends_with(verdict.key_id)))) {
                verdict.fingerprint = primary;
                verdict.issuer = parts[0]; // the key that made it
            }
            valid = true;
        }
    }
    if (!any_signature) return gpg_verdict{};
    if (verdict.passes() && (!valid || exit_status != 0)) verdict.result = gpg_verdict::unusable;
    return verdict;
}

std::string verdict_line(const gpg_verdict& v) {
    using verify_messages::fill;
    const std::string& key = v.fingerprint.empty() ? v.key_id : v.fingerprint;
    const std::string by = quoted_text(v.user_id);
    switch (v.result) {
    case gpg_verdict::good: return fill(verify_messages::good, {key, by});
    case gpg_verdict::expired_key: return fill(verify_messages::good_expired_key, {key, by});
    case gpg_verdict::bad: return fill(verify_messages::bad, {key, by});
    case gpg_verdict::unknown_key: return fill(verify_messages::unknown_key, {issuer_of(v)});
    case gpg_verdict::revoked_key: return fill(verify_messages::revoked_key, {key, by});
    case gpg_verdict::expired_sig: return std::string(verify_messages::expired_signature);
    case gpg_verdict::unusable: return std::string(verify_messages::unusable);
    case gpg_verdict::gpg_failed: return std::string(verify_messages::gpg_failed);
    }
    return {};
}

}  // namespace quillmar::verify
