#include "common/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/processes.h"

namespace quillmar {
namespace {

// A program that was not started is told by the system's words, or by the
// rule that refused it, never by nothing.
TEST(Report, NotStartedSaysTheSystemsWordsOrTheRule) {
    using platform::start_refusal;
    struct row {
        start_refusal refused;
        std::string error;
        std::string said;
    };
    const std::vector<row> rows = {
        {start_refusal::system, "No such file or directory", "No such file or directory"},
        {start_refusal::not_found, "C:\\tools\\signer.exe", "no such program (C:\\tools\\signer.exe)"},
        {start_refusal::not_exe, "", "only .exe programs are started"},
        {start_refusal::no_job, "", "no job object could be made to end it with this run"},
        {start_refusal::no_inputs, "", "a program here opens no inherited handle by a name"},
    };
    for (const row& r : rows) {
        platform::program_result ran;
        ran.refused = r.refused;
        ran.error = r.error;
        EXPECT_EQ(report::not_started(ran), r.said);
    }
}

}  // namespace
}  // namespace quillmar
