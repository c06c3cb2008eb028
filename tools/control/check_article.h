// The checker of a control article: what news servers would reject or
// misread in it, found before it is signed.
#pragma once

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

// Every problem of the article `text`, in the order of its lines.
std::vector<finding> check_article(std::string_view text, article_kind kind = article_kind::control_to_sign);

// "FILE:LINE: error: TEXT" (or "warning"), the form compilers use.
std::string finding_line(std::string_view file, const finding& f);

// "error: TEXT" (or "warning"): the finding without its place.
std::string finding_text(const finding& f);

bool has_error(const std::vector<finding>& findings);

}  // namespace quillmar::control
