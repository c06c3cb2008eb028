#include "verify/from_address.h"

#include "common/ascii.h"
#include "common/lines.h"

namespace quillmar::verify {

std::string address_in(std::string_view mailbox) {
    std::string_view address;
    if (const std::size_t close = mailbox.rfind('>'), open = mailbox.rfind('<', close);
        close != std::string_view::npos && open != std::string_view::npos) {
        address = mailbox.substr(open + 1, close - open - 1);
    } else {
        address = trimmed(mailbox);
        if (address.ends_with(')'))
            if (const std::size_t comment = address.rfind('('); comment != std::string_view::npos)
                address = address.substr(0, comment);
    }
    address = trimmed(address);
    return address.find('@') == std::string_view::npos ? std::string() : std::string(address);
}

std::optional<std::string> unlisted_from(std::string_view from, const std::vector<std::string>& user_ids) {
    const std::string address = address_in(from);
    if (address.empty()) return std::nullopt;
    for (const std::string& id : user_ids)
        if (equal_ignoring_case(address_in(id), address)) return std::nullopt;
    return address;
}

}  // namespace quillmar::verify
