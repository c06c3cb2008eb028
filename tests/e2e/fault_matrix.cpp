// Runs each row of the fault matrix (fault_matrix.h).
#include "fault_matrix.h"

namespace e2e::fault_matrix {

TEST_P(FaultMatrix, NothingIsLost) {
    const fault& f = GetParam();
    if (const char* why = not_under_wine(f.options)) GTEST_SKIP() << why;
    if (windows() && f.not_on_windows) GTEST_SKIP() << f.not_on_windows;
    sandbox box;
    box.write_settings();
    box.write("article", article);
    box.write("signed", earlier_signed);
    f.inject(box);
    if (IsSkipped()) return;

    run_options options = f.options;
    for (auto& [name, value] : options.env) value = with_places(value, box);
    run_result r = box.run(f.args, options);
    EXPECT_EQ(r.out, written(with_places(f.out, box)));
    EXPECT_EQ(r.err, written(with_places(f.err, box)));
    EXPECT_EQ(r.status, f.status);
    box.restore_permissions();
    EXPECT_EQ(box.files(), f.after);
}

}  // namespace e2e::fault_matrix
