#include "common/report.h"

#include <cstring>
#include <filesystem>

#include "common/messages.h"
#include "platform/console.h"
#include "platform/names.h"
#include "platform/processes.h"

namespace quillmar::report {

void line(std::FILE* stream, std::string_view prefix, std::string_view text) {
    std::string whole;
    // The 3 extra bytes are the colon, the space and the line feed.
    whole.reserve(prefix.size() + text.size() + 3);
    whole.append(prefix).append(": ").append(text).push_back('\n');
    platform::write_message(stream, whole);
}

int answer(std::FILE* out, command_line::standard_option option, std::string_view program,
           std::string_view help) {
    std::string text = option == command_line::standard_option::version
                           ? std::string(program) + " " QUILLMAR_VERSION "\n"
                           : std::string(help);
    platform::write_message(out, text);
    return 0;
}

int usage_error(std::string_view prefix, std::string_view usage) {
    line(stderr, prefix, usage);
    return usage_status;
}

int usage_error(std::string_view prefix, std::string_view why, std::string_view usage) {
    std::string whole;
    whole.append(prefix).append(": ").append(why).append("\n").append(usage);
    platform::write_message(stderr, whole);
    return usage_status;
}

std::string file_failure(const std::string& path, int error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Passing ec keeps a failed lookup from throwing; the type is then none or not_found, and
    // neither is reported as an irregular file.
    const fs::file_type type = fs::status(platform::file_path(path), ec).type();
    // Tested before the error, so a directory is named as such whatever errno came with it.
    if (type == fs::file_type::directory) return "it is a directory";
    if (error) return std::strerror(error);
    // Refused without a system error: a FIFO, a device or a socket.
    if (type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none)
        return "it is not a regular file";
    return "reason unknown";
}

std::string not_started(const platform::program_result& ran) {
    switch (ran.refused) {
    case platform::start_refusal::not_found: return messages::fill(messages::program::not_found, {ran.error});
    case platform::start_refusal::not_exe: return std::string(messages::program::not_exe);
    case platform::start_refusal::no_job: return std::string(messages::program::no_job);
    case platform::start_refusal::no_inputs: return std::string(messages::program::no_inputs);
    case platform::start_refusal::system: break;
    }
    return ran.error;
}

std::string how_ended(const platform::program_result& ran) {
    return ran.signal   ? "was ended by signal " + std::to_string(ran.signal)
           : ran.exited ? "ended with exit status " + std::to_string(ran.exit_status)
                        : "ended, with an exit status that could not be learned";
}

std::string unreadable(const std::string& path, int error) {
    return messages::fill(messages::cannot_read, {visible(path), file_failure(path, error)});
}

std::string visible(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test below as a
        // control character, garbling UTF-8 names.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            shown += '^';
            // Escape, 0x1b, becomes 0x5b and shows as ^[. DEL needs its own branch, since 0x7f +
            // 0x40 is 0xbf, outside ASCII.
            shown += static_cast<char>(byte + 0x40);
        } else if (byte == 0x7f) {
            shown += "^?";
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace quillmar::report
