#include "control/batch_directory.h"

#include <filesystem>
#include <system_error>

#include "common/replacement_file.h"
#include "control/control_messages.h"
#include "common/report.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "trust/path_refusal.h"

namespace quillmar::control {

namespace {

namespace fs = std::filesystem;

constexpr stake add_to_batch{control_messages::batch_risk, control_messages::batch_fix};

// The files written so far, and the directory when it was made here, are
// removed unless the batch is kept.
class batch_cleanup {
public:
    batch_cleanup(const fs::path& dir, bool made) : dir_(dir), made_(made) {}
    ~batch_cleanup() {
        if (kept_) return;
        for (const std::string& file : written_) (void)platform::delete_file(file);
        std::error_code ec;
        if (made_) fs::remove(dir_, ec);
    }
    batch_cleanup(const batch_cleanup&) = delete;
    batch_cleanup& operator=(const batch_cleanup&) = delete;
    void written(std::string file) { written_.push_back(std::move(file)); }
    void keep() { kept_ = true; }

private:
    fs::path dir_;
    bool made_;
    bool kept_ = false;
    std::vector<std::string> written_;
};

}  // namespace

result<void> write_batch(const std::string& dir, const batch_files& files) {
    const fs::path path = platform::file_path(dir);
    const std::string shown = report::visible(dir);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    bool made = false;
    if (status.type() == fs::file_type::not_found) {
        if (!fs::create_directory(path, ec) || ec)
            return failure{control_messages::fill(control_messages::cannot_make_directory, {shown, ec.message()})};
        made = true;
    } else if (ec) {
        return failure{control_messages::fill(control_messages::cannot_read_directory, {shown, ec.message()})};
    } else if (status.type() != fs::file_type::directory) {
        return failure{control_messages::fill(control_messages::not_a_directory, {shown})};
    } else if (fs::directory_iterator(path, ec) != fs::directory_iterator() || ec) {
        return failure{control_messages::fill(control_messages::directory_not_empty, {shown})};
    }
    batch_cleanup cleanup(path, made);
    if (const platform::checked_path checked = platform::check_path(dir, platform::entry_rule::own_directory);
        counts(checked, false))
        return path_refusal(control_messages::fill(control_messages::batch_directory, {shown}), *checked.fault, add_to_batch);

    for (const auto& [name, text] : files) {
        const std::string file = platform::path_name(path / platform::file_path(name));
        replacement_file out(file);
        out.writer().write(text);
        if (!out.is_open() || !out.commit())
            return failure{control_messages::fill(control_messages::cannot_write_batch, {report::visible(file)})};
        cleanup.written(file);
    }
    cleanup.keep();
    return {};
}

}  // namespace quillmar::control
