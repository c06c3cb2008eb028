// What gpg prints, over any bytes: the status lines and colon listings that
// quillmar-verify and quillmar-gpg read. A verdict passes only with GOODSIG
// (or EXPKEYSIG) and VALIDSIG and gpg's exit status 0, and no worse
// signature beside them; its fingerprint is hex digits; its line is one
// line and its JSON parses. A user id escaped as gpg escapes it, in a
// status line or a listing, reads back as written. The shared readers give
// a record for each line of a listing and a status line for each line that
// starts as one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "common/ascii.h"
#include "common/lines.h"
#include "gnupg/colon_listing.h"
#include "gnupg/status_line.h"
#include "gpg_adapter/key_choice.h"
#include "gpg_adapter/sign_command.h"
#include "gpg_adapter/signing_failure.h"
#include "verify/article_verdict.h"
#include "verify/gpg_run.h"
#include "verify/gpg_status.h"

namespace {

// The keywords of the status lines, one a line ("[GNUPG:] KEYWORD ...").
std::vector<std::string_view> keywords(std::string_view status) {
    std::vector<std::string_view> found;
    for (std::string_view line : fuzz::lines_of(status)) {
        if (line.ends_with('\n')) line.remove_suffix(1);
        if (!line.starts_with("[GNUPG:] ")) continue;
        line.remove_prefix(9);
        found.push_back(line.substr(0, line.find(' ')));
    }
    return found;
}

bool has(const std::vector<std::string_view>& keywords, std::string_view keyword) {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

// `text` with each of `special` and every control byte as `escape` and two
// hex digits, as gpg writes a user id.
std::string escaped(std::string_view text, std::string_view special, std::string_view escape) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || special.find(c) != std::string_view::npos) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
            out += std::string(escape) + hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The input: gpg's exit status (its first byte), then the status lines, a
// NUL, and a colon listing; the listing is a user id as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmar;
    if (size == 0) return 0;
    const int exit_status = data[0] % 3;
    const std::vector<std::string_view> parts =
        fuzz::parts_of(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), 2);
    const std::string_view status = parts[0], listing = parts[1];

    const verify::gpg_verdict v = verify::read_gpg_status(status, exit_status);
    const std::vector<std::string_view> seen = keywords(status);
    if (v.passes()) {
        FUZZ_CHECK(exit_status == 0);
        FUZZ_CHECK(has(seen, "VALIDSIG") && (has(seen, "GOODSIG") || has(seen, "EXPKEYSIG")));
        for (std::string_view worse : {"BADSIG", "ERRSIG", "EXPSIG", "REVKEYSIG"}) FUZZ_CHECK(!has(seen, worse));
    }
    FUZZ_CHECK(v.fingerprint.empty() || all_hex_digits(v.fingerprint));
    const std::string line = verify::verdict_line(v);
    FUZZ_CHECK(!line.empty() && line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);

    verify::article_verdict shown;
    shown.fingerprint = v.fingerprint;
    shown.user_id = v.user_id;
    shown.line = line;
    const verify::user_id_listing keys = verify::read_key_listing(listing);
    if (auto found = keys.find(v.fingerprint); found != keys.end()) shown.user_ids = found->second;
    for (const auto& [fingerprint, ids] : keys) shown.user_ids.insert(shown.user_ids.end(), ids.begin(), ids.end());
    FUZZ_CHECK(!nlohmann::json::parse(verify::json_line(shown, "-"), nullptr, false).is_discarded());

    // A user id, escaped as gpg escapes it, reads back as written.
    const std::string user_id(listing.substr(0, 200));
    const std::string fpr = "F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48";
    const verify::gpg_verdict good = verify::read_gpg_status(
        "[GNUPG:] GOODSIG 2AFC8326CCFC9A48 " + escaped(user_id, "%", "%") + "\n[GNUPG:] VALIDSIG " + fpr + "\n", 0);
    FUZZ_CHECK(good.result == verify::gpg_verdict::good && good.user_id == user_id);
    const verify::user_id_listing listed = verify::read_key_listing(
        "pub:-:255:22:2AFC8326CCFC9A48:1797513178:::-:::scSC:\nfpr:::::::::" + fpr + ":\nuid:-::::1::AAAA::" +
        escaped(user_id, ":\\", "\\x") + "::\n");
    FUZZ_CHECK(listed.count(fpr) == 1 && listed.at(fpr) == std::vector<std::string>{user_id});

    // A field with no backslash, 'x' and two hex digits in it reads as written.
    std::string field;
    for (const char c : user_id)
        if (c != ':' && c != '\n') field += c;
    bool has_escape = false;
    for (std::size_t at = field.find("\\x"); at != std::string::npos; at = field.find("\\x", at + 1))
        has_escape = has_escape || (at + 3 < field.size() && hex_value(field[at + 2]) >= 0 && hex_value(field[at + 3]) >= 0);
    if (!has_escape && !field.empty() && field.back() != '\r') {
        const verify::user_id_listing plain = verify::read_key_listing(
            "pub:-:255:22:2AFC8326CCFC9A48:1797513178:::-:::scSC:\nfpr:::::::::" + fpr + ":\nuid:-::::1::AAAA::" +
            field + "::\n");
        FUZZ_CHECK(plain.count(fpr) == 1 && plain.at(fpr) == std::vector<std::string>{field});
    }

    // The readers both tools share: a record a line of the listing, each
    // with its fields; a status line for each line that starts as one, its
    // keyword without a space.
    const std::vector<std::string_view> listing_lines = fuzz::lines_of(listing);
    const std::vector<gnupg::colon_record> records = gnupg::read_colon_listing(listing);
    FUZZ_CHECK(records.size() == listing_lines.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        FUZZ_CHECK(records[i].field_count == gnupg::colon_fields(without_line_end(listing_lines[i])).size());
    std::size_t status_starts = 0;
    for (std::string_view l : fuzz::lines_of(status)) status_starts += l.starts_with("[GNUPG:] ");
    const std::vector<gnupg::status_line> status_lines = gnupg::status_lines_of(status);
    FUZZ_CHECK(status_lines.size() == status_starts);
    for (const gnupg::status_line& l : status_lines) FUZZ_CHECK(l.keyword.find(' ') == std::string_view::npos);

    // quillmar-gpg's readers: a usable key is one of the listing's secret keys.
    std::size_t secret_keys = 0;
    for (std::string_view l : fuzz::lines_of(listing)) secret_keys += without_line_end(l).substr(0, l.find(':')) == "sec";
    FUZZ_CHECK(gpg_adapter::usable_secret_keys(listing).size() <= secret_keys);
    (void)gpg_adapter::unusable_key_cause(listing, "<demo@example.org>");
    (void)gpg_adapter::fault_of(status);
    (void)gpg_adapter::signed_with_rsa_or_dsa(status);
    return 0;
}
