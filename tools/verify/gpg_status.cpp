#include "verify/gpg_status.h"

#include <vector>

#include "common/ascii.h"
#include "common/lines.h"
#include "common/shown_text.h"

namespace quillmar::verify {

namespace {

// Status arguments are separated by single spaces; a user id runs to the end
// of the line and has its special bytes written as %XX.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t space = text.find(' ', pos);
        if (space == std::string_view::npos) space = text.size();
        parts.push_back(text.substr(pos, space - pos));
        pos = space + 1;
    }
    return parts;
}

// The rest of the line after the first `skip` arguments.
std::string_view after(std::string_view args, int skip) {
    std::size_t pos = 0;
    for (int i = 0; i < skip && pos != std::string_view::npos; ++i) {
        pos = args.find(' ', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    return pos == std::string_view::npos ? std::string_view() : args.substr(pos);
}

// How bad each outcome is: the worst signature decides.
int weight(gpg_verdict::kind k) {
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
    const std::vector<std::string_view> parts = split(args);
    if (keyword == "VALIDSIG")
        return !all_hex_digits(parts[0]) || (parts.size() > 9 && !parts[9].empty() && !all_hex_digits(parts[9]));
    if (keyword == "ERRSIG" && parts.size() > 6 && !parts[6].empty() && !all_hex_digits(parts[6])) return true;
    for (std::string_view k : {"KEY_CONSIDERED", "GOODSIG", "BADSIG", "ERRSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG"})
        if (keyword == k) return !all_hex_digits(parts[0]);
    return false;
}

}  // namespace

gpg_verdict read_gpg_status(std::string_view status_lines, int exit_status) {
    static constexpr std::string_view prefix = "[GNUPG:] ";
    gpg_verdict verdict;
    bool valid = false, any_signature = false;
    std::vector<std::string_view> considered; // the fingerprints of the keys gpg looked at
    // Takes the signature when it is the worst yet; true when it did.
    auto note = [&](gpg_verdict::kind k, std::string_view args, bool with_user_id) {
        if (weight(k) <= weight(verdict.result)) return false;
        verdict.result = k;
        verdict.key_id = split(args)[0];
        verdict.user_id = with_user_id ? unescaped(after(args, 1)) : "";
        verdict.fingerprint.clear();
        verdict.issuer.clear();
        for (std::string_view fpr : considered)
            if (!verdict.key_id.empty() && fpr.ends_with(verdict.key_id)) verdict.fingerprint = fpr;
        return true;
    };
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(status_lines, pos)).empty();) {
        line = without_line_feed(line);
        if (!line.starts_with(prefix)) continue;
        line.remove_prefix(prefix.size());
        std::string_view keyword = line.substr(0, line.find(' '));
        std::string_view args = after(line, 1);
        for (std::string_view k : {"NEWSIG", "GOODSIG", "BADSIG", "ERRSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG"})
            any_signature = any_signature || keyword == k;
        if (malformed(keyword, args)) note(gpg_verdict::unusable, "", false);
        else if (keyword == "KEY_CONSIDERED") considered.push_back(split(args)[0]);
        else if (keyword == "GOODSIG") note(gpg_verdict::good, args, true);
        else if (keyword == "BADSIG") note(gpg_verdict::bad, args, true);
        else if (keyword == "EXPSIG") note(gpg_verdict::expired_sig, args, true);
        else if (keyword == "EXPKEYSIG") note(gpg_verdict::expired_key, args, true);
        else if (keyword == "REVKEYSIG") note(gpg_verdict::revoked_key, args, true);
        else if (keyword == "ERRSIG") {
            // The sixth argument is the reason: 9 for a missing public key.
            std::vector<std::string_view> parts = split(args);
            // The seventh, from GnuPG 2.2 on, the issuer's fingerprint.
            bool no_key = parts.size() > 5 && parts[5] == "9";
            if (note(no_key ? gpg_verdict::unknown_key : gpg_verdict::unusable, args, false) && parts.size() > 6)
                verdict.issuer = parts[6];
        } else if (keyword == "VALIDSIG") {
            // The first argument is the signing key's fingerprint, the tenth,
            // when present, the primary key's.
            std::vector<std::string_view> parts = split(args);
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
    const std::string key = "key " + (v.fingerprint.empty() ? v.key_id : v.fingerprint);
    const std::string by = quoted(v.user_id);
    switch (v.result) {
    case gpg_verdict::good: return "good signature by " + key + ", " + by;
    case gpg_verdict::expired_key: return "good signature by " + key + " (expired since), " + by;
    case gpg_verdict::bad: return "bad signature by " + key + ", " + by;
    case gpg_verdict::unknown_key: return "unknown key " + issuer_of(v);
    case gpg_verdict::revoked_key: return "signature by the revoked " + key + ", " + by;
    case gpg_verdict::expired_sig: return "the signature has expired";
    case gpg_verdict::unusable: return "gpg could not check the signature";
    case gpg_verdict::gpg_failed: return "gpg failed: it checked no signature";
    }
    return {};
}

}  // namespace quillmar::verify
