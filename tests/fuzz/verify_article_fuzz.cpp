// quillmar-verify's reading of an article and its verdict, over any article
// and any status lines from gpg, judged as the program judges: one verdict
// line per article, JSON that parses, and the files --export writes (the
// signature and the text as gpg is given them) equal to what the article
// rebuilds: the text, once a carriage return is put before each line feed,
// is the signed text news servers rebuild; the signature is the one the
// header carries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "article/server_reading.h"
#include "check.h"
#include "verify/article_verdict.h"
#include "verify/control_groups.h"
#include "verify/gpg_run.h"
#include "verify/gpg_status.h"
#include "verify/signed_article.h"

namespace {

// Every line feed with a carriage return before it.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool one_line(std::string_view text) {
    return !text.empty() && text.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

// The input: the article, a NUL, and gpg's status lines for its signature.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmar;
    using namespace quillmar::verify;
    const std::vector<std::string_view> parts =
        fuzz::parts_of(std::string_view(reinterpret_cast<const char*>(data), size), 2);
    const server_reading reading = read_as_server(parts[0]);
    article_verdict v;
    const control_groups acted = groups_acted_on(reading);
    v.control = acted.control;
    v.groups = acted.groups;
    const result<pgp_sig> sig = read_pgp_sig(reading);
    if (!sig) {
        v.verdict = fields_named(reading, "X-PGP-Sig").empty() ? article_verdict::no_signature : article_verdict::refused;
        v.line = sig.error().line;
    } else {
        v.signed_headers = sig->names;
        const server_check check = rebuild_for_check(reading, *sig);
        if (!check.refusal.empty()) {
            v.verdict = article_verdict::refused;
            v.line = check.refusal;
        } else {
            FUZZ_CHECK(check.signature == detached_signature(*sig));
            FUZZ_CHECK(with_crlf(text_for_gpg(check)) == rebuild_signed_text(reading, sig->names).text());
            const gpg_verdict gpg = read_gpg_status(parts[1], 0);
            v.verdict = gpg.passes() ? article_verdict::good : article_verdict::bad;
            v.fingerprint = gpg.fingerprint;
            v.user_id = gpg.user_id;
            v.line = verdict_line(gpg);
        }
    }
    FUZZ_CHECK(one_line(v.line));
    const nlohmann::json json = nlohmann::json::parse(json_line(v, "article"), nullptr, false);
    FUZZ_CHECK(json.is_object() && json["reason"].is_string());
    return 0;
}
