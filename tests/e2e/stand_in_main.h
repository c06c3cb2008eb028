// The entry of the stand-in programs: their arguments as UTF-8 on every
// platform, and file names made from UTF-8, so that what they record is what
// they were given. On Windows the arguments are taken as UTF-16 (wmain,
// linked with -municode); the standard library converts them. This is their
// own conversion, apart from the one in the programs under test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace stand_in {

// A file name given in UTF-8, and a path as UTF-8.
inline std::filesystem::path file_named(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
inline std::string utf8_name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace stand_in

// The program itself: its arguments after its name.
int stand_in_main(const std::vector<std::string>& args);

#ifdef _WIN32
extern "C" int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(stand_in::utf8_name(argv[i]));
    return stand_in_main(args);
}
#else
int main(int argc, char** argv) { return stand_in_main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
