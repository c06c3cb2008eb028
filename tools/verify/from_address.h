// Whether an article's From names the key that signed it: the address of
// From against the addresses of the key's user ids.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::verify {

// The address a mailbox or user id holds: what its last "<...>" encloses,
// else the whole without the blanks around it and a trailing comment
// ("a@b (Name)"); empty when that holds no '@'.
std::string address_in(std::string_view mailbox);

// The address of the From value `from` when it is none of the addresses of
// `user_ids` (compared without regard to ASCII letter case); nullopt when it
// is one, or when From holds no address.
std::optional<std::string> unlisted_from(std::string_view from, const std::vector<std::string>& user_ids);

}  // namespace quillmar::verify
