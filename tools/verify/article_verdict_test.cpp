#include "verify/article_verdict.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillmar::verify {
namespace {

TEST(ArticleVerdict, JsonHasEveryFieldAndStaysUtf8) {
    article_verdict v;
    v.verdict = article_verdict::good;
    v.key_expired = true;
    v.fingerprint = "F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48";
    v.issuer = "0123456789ABCDEF0123456789ABCDEF01234567";
    v.user_ids = {"Ren\xE9 \"R\" <r@x>", "Ren\xC3\xA9 <r@x>"};
    v.signed_headers = {"Subject", "Control"};
    v.control = "newgroup larkspur.gardens";
    v.groups = {"larkspur.gardens"};
    v.line = "good signature by key F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48 (expired since), \"Ren\\xE9\"";
    const nlohmann::json j = nlohmann::json::parse(json_line(v, "a\nb"));
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(j["article"], "a\nb");
    EXPECT_EQ(j["verdict"], "good");
    EXPECT_EQ(j["key_expired"], true);
    EXPECT_EQ(j["fingerprint"], v.fingerprint);
    EXPECT_EQ(j["issuer"], v.issuer);
    EXPECT_EQ(j["user_ids"], nlohmann::json({"Ren\\xE9 \"R\" <r@x>", "Ren\xC3\xA9 <r@x>"}));
    EXPECT_EQ(j["signed_headers"], nlohmann::json({"Subject", "Control"}));
    EXPECT_EQ(j["control"], "newgroup larkspur.gardens");
    EXPECT_EQ(j["groups"], nlohmann::json({"larkspur.gardens"}));
    EXPECT_TRUE(j["allowed"].is_null());
    EXPECT_EQ(j["reason"], v.line);
}

TEST(ArticleVerdict, JsonOfAFingerprintThatIsNotUtf8StillParses) {
    article_verdict v;
    v.fingerprint = "\xC3\x28" "F414";
    const nlohmann::json j = nlohmann::json::parse(json_line(v, "x"));
    EXPECT_EQ(j["fingerprint"], "\\xC3(F414");
}

TEST(ArticleVerdict, AFailureHasNullsAndItsCauseAsTheReason) {
    article_verdict v;
    v.cause = "cannot read x: No such file or directory.";
    v.allowed = false;
    const nlohmann::json j = nlohmann::json::parse(json_line(v, "x"));
    EXPECT_EQ(j["verdict"], "failed");
    EXPECT_TRUE(j["fingerprint"].is_null());
    EXPECT_TRUE(j["issuer"].is_null());
    EXPECT_TRUE(j["control"].is_null());
    EXPECT_EQ(j["allowed"], false);
    EXPECT_EQ(j["user_ids"], nlohmann::json::array());
    EXPECT_EQ(j["reason"], v.cause);
}

TEST(ArticleVerdict, InnStatusOfEachVerdict) {
    const std::pair<article_verdict::kind, int> rows[] = {
        {article_verdict::good, 0},         {article_verdict::no_signature, 1},
        {article_verdict::unknown_key, 2},  {article_verdict::bad, 3},
        {article_verdict::refused, 3},      {article_verdict::revoked_key, 3},
        {article_verdict::expired_signature, 3}, {article_verdict::not_allowed, 4},
        {article_verdict::unusable, 255},   {article_verdict::failed, 255},
    };
    for (const auto& [kind, status] : rows) {
        article_verdict v;
        v.verdict = kind;
        EXPECT_EQ(inn_status(v), status) << verdict_name(kind);
        // An expired signature or a revoked key is as much a 1 here as a failure is.
        EXPECT_EQ(plain_status(v), kind == article_verdict::good ? 0 : 1) << verdict_name(kind);
    }
}

}  // namespace
}  // namespace quillmar::verify
