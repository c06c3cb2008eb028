// For the Windows side of the platform layer alone: the conversions between
// the UTF-8 in which names travel inside the programs and the UTF-16 of the
// system. Defined in platform_windows.cpp; nothing outside the Windows
// platform files includes this.
#pragma once

#include <string>
#include <string_view>

namespace quillmar::platform {

// UTF-8 to UTF-16, and back. The names converted come from the command line,
// the system, or a settings file read as UTF-8 only when it is valid UTF-8; a
// byte that is not valid, or a lone surrogate, would become U+FFFD.
std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

}  // namespace quillmar::platform
