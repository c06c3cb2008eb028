#include "run/working_file_check.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "common/messages.h"
#include "common/working_files.h"
#include "platform/names.h"

namespace quillmar {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> working_files = {signing_input_file, armor_file, lock_file};

// As many links as the system itself follows in one path before it gives up.
constexpr int most_links = 40;

// Which working file `entry` is, by its place among working_files, if it
// has one's name and stands in the working directory.
std::optional<std::size_t> working_file_at(const fs::path& entry) {
    const fs::path name = entry.filename();
    for (std::size_t i = 0; i < working_files.size(); ++i) {
        if (!platform::same_file_name(name, fs::path(working_files[i]))) continue;
        // Only a name that matches costs a look at its directory.
        std::error_code ec;
        const fs::path directory = entry.has_parent_path() ? entry.parent_path() : fs::path(".");
        if (fs::equivalent(directory, ".", ec) && !ec) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

// Which working file `path` names, by its place among working_files.
std::optional<std::size_t> working_file_reached(const std::string& path) {
    fs::path entry = platform::file_path(path);
    for (int links = 0; links <= most_links; ++links) {
        // "dir/" names dir.
        while (!entry.has_filename() && entry.has_relative_path()) entry = entry.parent_path();
        if (const std::optional<std::size_t> working = working_file_at(entry)) return working;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(entry, ec)) || ec) return std::nullopt;
        const fs::path target = fs::read_symlink(entry, ec);
        if (ec) return std::nullopt;
        entry = target.is_absolute() ? target : entry.parent_path() / target;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> working_file_named(const std::string& path) {
    const std::optional<std::size_t> working = working_file_reached(path);
    if (!working) return std::nullopt;
    return working_files[*working];
}

result<void> check_apart_from_working_files(const std::string& input_path, const std::string& output_path) {
    const std::optional<std::size_t> output = working_file_reached(output_path);
    const std::optional<std::size_t> input = working_file_reached(input_path);
    if (output && (!input || *output <= *input))
        return failure{messages::fill(messages::output_is_working_file, {output_path, working_files[*output]}), ""};
    if (input)
        return failure{messages::fill(messages::input_is_working_file, {input_path, working_files[*input]}), ""};
    return {};
}

}  // namespace quillmar
