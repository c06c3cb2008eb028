#include "verify/article_verdict.h"

#include <nlohmann/json.hpp>

#include "common/shown_text.h"

namespace quillmar::verify {

const char* verdict_name(article_verdict::kind k) {
    switch (k) {
    case article_verdict::good: return "good";
    case article_verdict::bad: return "bad";
    case article_verdict::unknown_key: return "unknown-key";
    case article_verdict::no_signature: return "no-signature";
    case article_verdict::refused: return "refused";
    case article_verdict::revoked_key: return "revoked-key";
    case article_verdict::expired_signature: return "expired-signature";
    case article_verdict::unusable: return "unusable";
    case article_verdict::not_allowed: return "not-allowed";
    case article_verdict::failed: return "failed";
    }
    // Reached only by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new kind is not handled.
    return "failed";
}

int inn_status(const article_verdict& v) {
    switch (v.verdict) {
    case article_verdict::good: return 0;
    case article_verdict::no_signature: return 1;
    case article_verdict::unknown_key: return 2;
    case article_verdict::bad:
    case article_verdict::refused:
    case article_verdict::revoked_key:
    case article_verdict::expired_signature: return 3;
    case article_verdict::not_allowed: return 4;
    case article_verdict::unusable:
    case article_verdict::failed: return 255;
    }
    return 255;
}

std::string json_line(const article_verdict& v, const std::string& article) {
    const auto texts = [](const std::vector<std::string>& list) {
        nlohmann::json array = nlohmann::json::array();
        for (const std::string& text : list) array.push_back(utf8_or_hex(text));
        return array;
    };
    nlohmann::ordered_json object;
    object["article"] = utf8_or_hex(article);
    object["verdict"] = verdict_name(v.verdict);
    object["key_expired"] = v.key_expired;
    object["fingerprint"] = v.fingerprint.empty() ? nlohmann::json() : nlohmann::json(utf8_or_hex(v.fingerprint));
    object["issuer"] = v.issuer.empty() ? nlohmann::json() : nlohmann::json(utf8_or_hex(v.issuer));
    object["user_ids"] = texts(v.user_ids);
    object["signed_headers"] = texts(v.signed_headers);
    object["control"] = v.control ? nlohmann::json(utf8_or_hex(*v.control)) : nlohmann::json();
    object["groups"] = texts(v.groups);
    object["allowed"] = v.allowed ? nlohmann::json(*v.allowed) : nlohmann::json();
    object["reason"] = utf8_or_hex(v.line.empty() ? v.cause : v.line);
    return with_json_escapes(object.dump());
}

}  // namespace quillmar::verify
