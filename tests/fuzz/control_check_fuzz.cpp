// quillmar-control's checker over any bytes: it prints one line per problem,
// so no finding may hold a line feed, and each names a line of the article.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "control/check_article.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 16);
    const std::vector<quillmar::control::finding> findings = quillmar::control::check_article(text, now);
    // The line after the last, where a header block that never ends is reported.
    const std::size_t last_line = std::max<std::size_t>(fuzz::lines_of(text).size(), 1);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const quillmar::control::finding& f = findings[i];
        FUZZ_CHECK(f.line >= 1 && f.line <= last_line);
        FUZZ_CHECK(!f.text.empty() && f.text.find('\n') == std::string::npos);
        FUZZ_CHECK(i == 0 || findings[i - 1].line <= f.line);
    }
    // An article without errors has headers and the empty line after them.
    if (!quillmar::control::has_error(findings)) FUZZ_CHECK(text.find("\n\n") != std::string_view::npos ||
                                                            text.find("\n\r\n") != std::string_view::npos);
    return 0;
}
