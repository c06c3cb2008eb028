#include "run/output_directory.h"

#include "common/messages.h"
#include "common/report.h"
#include "platform/files.h"
#include "platform/names.h"

namespace quillmar {

result<void> check_output_directory(const std::string& path) {
    const std::string named = platform::path_name(platform::file_path(path).parent_path());
    const std::string dir = named.empty() ? "." : named;
    const std::string shown = dir == "." ? "the working directory" : report::visible(dir);
    std::string cause;
    switch (platform::may_add_files(dir)) {
    case platform::directory_access::writable:
        if (!platform::others_entry_in_sticky_directory(path)) return {};
        cause = messages::fill(messages::trust::others_entry_in_sticky_directory, {report::visible(path)}) + ".";
        break;
    case platform::directory_access::missing: cause = "its directory " + shown + " does not exist."; break;
    case platform::directory_access::not_directory: cause = shown + " is not a directory."; break;
    case platform::directory_access::denied: cause = "you may not write in " + shown + "."; break;
    }
    return failure{messages::fill(messages::cannot_open_output, {path}), cause};
}

}  // namespace quillmar
