// For the Windows side of the platform layer alone: security descriptors
// read for the rule of dacl_rule.h, each account in them named and told
// apart as one the trust check allows or not.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/dacl_rule.h"

namespace quillmar::platform {

// `owner` (null: none) and `dacl` (null: no access list) as the rule takes
// them. The trusted accounts are this user, the system, the administrators
// and the installer service, and under Wine the Unix root account, which
// owns what root owns there; in a grant also CREATOR OWNER, whose rights go
// to whoever creates an entry inside. Only grants that apply to the entry
// itself are kept.
dacl::descriptor describe_security(PSID owner, PACL dacl);

// The owner and access list of an open handle (opened with READ_CONTROL),
// or of the entry at `name`; nothing, with the Windows error in `error`,
// when they cannot be read.
std::optional<dacl::descriptor> security_of(HANDLE handle, DWORD& error);
std::optional<dacl::descriptor> security_of(const std::wstring& name, DWORD& error);

}  // namespace quillmar::platform
