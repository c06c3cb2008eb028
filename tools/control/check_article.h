// The checker of a control article: what news servers would reject or
// misread in it, found before it is signed.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "control/newsgroup_names.h"

namespace quillmar::control {

struct finding {
    std::size_t line = 0; // from 1
    problem::level severity = problem::level::error;
    std::string text;
};

// Which rules an article is checked by.
enum class article_kind {
    control_to_sign,  // a control article before quillmar signs it: no X-PGP-Sig yet
    signed_control,   // a control article as quillmar signed it: X-PGP-Sig expected
    general,          // an article without a Control header: the header form, Message-ID,
                      // Date, From, Newsgroups and Subject only
};

// Every problem of the article `text`, in the order of its lines, by the
// rules for `kind`. `now` is the clock the Date is measured against: news
// servers refuse an article dated in the future and drop one older than
// their history keeps.
std::vector<finding> check_article(std::string_view text, std::chrono::system_clock::time_point now,
                                   article_kind kind = article_kind::control_to_sign);

// "FILE:LINE: error: TEXT" (or "warning", "note"), the form compilers use.
std::string finding_line(std::string_view file, const finding& f);

// "error: TEXT" (or "warning", "note"): the finding without its place.
std::string finding_text(const finding& f);

bool has_error(const std::vector<finding>& findings);

}  // namespace quillmar::control
