#include "signature/write_signing_input.h"

#include "article/signed_headers.h"
#include "common/messages.h"
#include "common/text_file.h"
#include "platform/files.h"

namespace quillmar {

result<void> write_signing_input(const std::string& path, const signed_header_set& set, std::string_view body) {
    // Made new: whatever was left under the name is never written through.
    text_writer out(platform::create_new_file(path));
    if (!out.is_open()) return failure{std::string(messages::cannot_create_input), {}};
    out.write(signing_input_head(set)).write(body);
    if (!out.close()) return failure{std::string(messages::cannot_write_input), {}};
    return {};
}

}  // namespace quillmar
