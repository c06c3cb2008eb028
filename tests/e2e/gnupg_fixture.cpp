// The helpers the GnuPG tests share (gnupg_fixture.h).
#include "gnupg_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace e2e {
namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    for (std::string_view dirs = path ? path : ""; !dirs.empty();) {
        std::string_view dir = dirs.substr(0, dirs.find(':'));
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        if (access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

server_copy rebuilt_by_server(const std::string& signed_article) {
    const std::size_t end = signed_article.find("\n\n");
    struct field {
        std::string name;                // lower case, blanks before the colon dropped
        std::vector<std::string> lines;  // without line feeds
    };
    std::vector<field> fields;
    for (std::size_t pos = 0; pos <= end;) {
        const std::size_t next = signed_article.find('\n', pos);
        const std::string line = signed_article.substr(pos, next - pos);
        pos = next + 1;
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            fields.back().lines.push_back(line);
            continue;
        }
        std::string name = line.substr(0, line.find(':'));
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        fields.push_back({line.find(':') == std::string::npos ? "" : lower(name), {line}});
    }
    auto value_of = [](const field& f) {
        std::string value = f.lines[0].substr(f.lines[0].find(':') + 1);
        if (value.starts_with(' ')) value.erase(0, 1);
        for (std::size_t i = 1; i < f.lines.size(); ++i) value += "\n" + f.lines[i];
        return value;
    };
    const field* sig = nullptr;
    for (const field& f : fields)
        if (f.name == "x-pgp-sig" && !sig) sig = &f;
    if (!sig) return {};
    const std::string first = sig->lines[0].substr(sig->lines[0].find(':') + 1);
    const std::size_t version_at = first.find_first_not_of(" \t");
    const std::size_t names_at = first.find_first_not_of(" \t", first.find_first_of(" \t", version_at));
    const std::string version = first.substr(version_at, first.find_first_of(" \t", version_at) - version_at);
    const std::string signed_names = first.substr(names_at, first.find_last_not_of(" \t") + 1 - names_at);

    server_copy copy;
    copy.signature = "-----BEGIN PGP SIGNATURE-----\nVersion: " + version + "\n\n";
    copy.sig_header_lines = sig->lines.size();
    for (std::size_t i = 1; i < sig->lines.size(); ++i) {
        const std::string& line = sig->lines[i];
        const std::size_t from = line.find_first_not_of(" \t");
        if (from != std::string::npos) copy.signature += line.substr(from, line.find_last_not_of(" \t") + 1 - from) + "\n";
    }
    copy.signature += "-----END PGP SIGNATURE-----\n";

    copy.text = "X-Signed-Headers: " + signed_names + "\n";
    for (std::size_t pos = 0; pos <= signed_names.size();) {
        const std::size_t comma = std::min(signed_names.find(',', pos), signed_names.size());
        const std::string name = signed_names.substr(pos, comma - pos);
        for (const field& f : fields)
            if (f.name == lower(name)) {
                copy.text += name + ": " + value_of(f) + "\n";
                break;
            }
        pos = comma + 1;
    }
    copy.text += "\n" + signed_article.substr(end + 2);
    return copy;
}

std::string continuation_lines(const std::string& armor) {
    std::string lines;
    std::size_t pos = armor.find("\n\n") + 2;
    for (std::size_t next; !armor.substr(pos).starts_with("-----END"); pos = next) {
        next = armor.find('\n', pos) + 1;
        lines += "\t" + armor.substr(pos, next - pos);
    }
    return lines;
}

std::string read_example(const std::string& name) {
    return read_file(std::filesystem::path(EXAMPLES_DIR) / name);
}

run_result verify_input(const sandbox& box, const std::vector<std::string>& args, const std::string& input,
                        const run_options& options) {
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"" + input + "\"", QUILLMAR_VERIFY};
    command.insert(command.end(), args.begin(), args.end());
    return box.run_command(command, options);
}

std::string control_article(const std::string& control, const std::string& article_body) {
    std::string text = headers;
    for (const char* name : {"Subject: cmsg ", "Control: "}) {
        const std::size_t at = text.find(name) + std::string(name).size();
        text.replace(at, text.find('\n', at) - at, control);
    }
    return text + "\n" + article_body;
}

}  // namespace e2e
