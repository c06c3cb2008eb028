// Names arrive as UTF-16 and travel inside as UTF-8; every call that takes
// a name or gives text to the system is the wide one, so that no character
// outside the ANSI code page is lost.
#include <windows.h>

#include "platform/names.h"
#include "platform/platform_windows.h"

namespace quillmar::platform {

namespace {

// Text in `code_page` (UTF-8, or the ANSI code page) as UTF-16.
std::wstring utf16_from(UINT code_page, std::string_view text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, result.data(), length);
    return result;
}

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

std::wstring wide(std::string_view text) { return utf16_from(CP_UTF8, text); }

std::string utf8(std::wstring_view text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

std::size_t file_name_start(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !is_separator(path[i - 1])) --i;
    return i;
}

std::string system_message(DWORD code, const std::string& file) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length && text ? utf8(std::wstring_view(text, length))
                                         : "error " + std::to_string(code);
    if (text) LocalFree(text);
    for (std::size_t at = 0; (at = message.find("%1", at)) != std::string::npos; at += file.size())
        message.replace(at, 2, file);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

std::filesystem::path file_path(const std::string& path) { return wide(path); }
std::string path_name(const std::filesystem::path& path) { return utf8(path.native()); }

// Windows file systems compare names without letter case, in the way that
// CompareStringOrdinal does when told to ignore case.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = a.wstring(), right = b.wstring();
    if (left.size() > 0x7fffffff || right.size() > 0x7fffffff) return false;
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

std::string ansi_to_utf8(std::string_view text) { return utf8(utf16_from(CP_ACP, text)); }

std::string home_directory() {
    const wchar_t* home = _wgetenv(L"USERPROFILE");
    return home ? utf8(home) : std::string();
}

std::string netrc_path() {
    const std::string home = home_directory();
    return home.empty() ? home : home + (file_name_start(home) == home.size() ? "" : "\\") + "_netrc";
}

}  // namespace quillmar::platform
