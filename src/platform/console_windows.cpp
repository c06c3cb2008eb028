#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/platform_windows.h"

namespace quillmar::platform {

void write_message(std::FILE* stream, std::string_view text) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // What the stream holds comes first. The console is given each line
        // end as CR LF, as text mode writes it.
        std::fflush(stream);
        std::wstring lines;
        for (wchar_t c : wide(text)) {
            if (c == L'\n') lines += L'\r';
            lines += c;
        }
        std::wstring_view rest = lines;
        for (DWORD written = 0; !rest.empty(); rest.remove_prefix(written)) {
            const auto part = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(handle, rest.data(), part, &written, nullptr) || written == 0) break;
        }
        if (rest.size() < lines.size() || lines.empty()) return;
        // The console took nothing: the bytes go the ordinary way.
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Console programs on Windows find their console without being told its name.
std::string input_terminal_name() { return {}; }

}  // namespace quillmar::platform
