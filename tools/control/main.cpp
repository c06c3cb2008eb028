// quillmar-control: writes newgroup, rmgroup and checkgroups articles ready
// for quillmar, and checks control articles before they are signed.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/replacement_file.h"
#include "common/text_file.h"
#include "control/check_article.h"
#include "control/compose.h"
#include "control/message_fields.h"
#include "platform/console.h"
#include "platform/processes.h"
#include "run/run.h"
#include "settings/settings_store.h"

namespace {

using namespace quillmar;
using namespace quillmar::control;

constexpr const char* usage =
    "usage: quillmar-control newgroup GROUP [moderated] --description TEXT [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control rmgroup GROUP [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control checkgroups FILE [--scope SCOPE]... [--serial N] [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control check FILE...\n"
    "       quillmar-control -h | --help | --version\n";

constexpr const char* help =
    "Writes a newgroup, rmgroup or checkgroups control article, ready for quillmar\n"
    "to sign, on standard output or to FILE (-o): From, Sender and Approved are ADDR\n"
    "(default: the sender in quillmar.ini, when it is an e-mail address), Date and\n"
    "Message-ID are made new. An article that `check` would find wrong is refused.\n"
    "checkgroups lists the newsgroups lines of FILE (name, tab, description),\n"
    "sorted; a scope word beginning with \"!\" excludes a sub-hierarchy; the serial\n"
    "defaults to the time, YYYYMMDDHHMM (UTC).\n"
    "`check` prints each problem of each FILE as FILE:LINE: error: TEXT (or\n"
    "warning). Exit status: 0 fine, 1 an error found or refused, 2 a usage error\n"
    "or a file that cannot be read. See quillmar-control(1).\n";

int usage_error(const std::string& why) {
    quillmar::platform::write_message(stderr, "quillmar-control: " + why + "\n" + usage);
    return 2;
}

int failure(const std::string& why, int status = 1) {
    quillmar::platform::write_message(stderr, "quillmar-control: " + why + "\n");
    return status;
}

void put(std::FILE* stream, const std::string& line) { quillmar::platform::write_message(stream, line + "\n"); }

int check_files(const std::vector<std::string>& files) {
    if (files.empty()) return usage_error("check needs at least one FILE");
    int status = 0;
    for (const std::string& file : files) {
        std::string text;
        if (read_text_file(file, text) != read_status::ok) {
            std::fflush(stdout);
            failure("cannot read " + file + ".");
            status = 2;
            continue;
        }
        const std::vector<finding> findings = check_article(text);
        for (const finding& f : findings) put(stdout, finding_line(file, f));
        if (status == 0 && has_error(findings)) status = 1;
    }
    std::fflush(stdout);
    return status;
}

// 32 hexadecimal digits from the system's source of random numbers.
std::optional<std::string> random_digits() {
    try {
        std::random_device source;
        std::string digits;
        for (int i = 0; i < 4; ++i) {
            char part[9];
            std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
            digits += part;
        }
        return digits;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct options {
    std::vector<std::string> positional;
    std::optional<std::string> description, from, newsgroups, output, serial;
    std::vector<std::string> scope;
};

int compose_article(const std::string& verb, const std::vector<std::string>& args) {
    options o;
    const bool checkgroups = verb == "checkgroups";
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            o.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        std::optional<std::string> value;
        if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        std::optional<std::string>* slot = arg == "--from"         ? &o.from
                                           : arg == "--newsgroups" ? &o.newsgroups
                                           : arg == "-o"           ? &o.output
                                           : arg == "--description" && verb == "newgroup" ? &o.description
                                           : arg == "--serial" && checkgroups             ? &o.serial
                                                                                          : nullptr;
        const bool scope = arg == "--scope" && checkgroups;
        if (!slot && !scope) return usage_error("unknown option " + arg + " for " + verb);
        if (!value) {
            if (i + 1 == args.size()) return usage_error(arg + " needs a value");
            value = args[++i];
        }
        if (scope)
            o.scope.push_back(*value);
        else if (*slot)
            return usage_error(arg + " given twice");
        else
            *slot = *value;
    }

    request r;
    r.verb = verb;
    const std::size_t most = verb == "newgroup" ? 2 : 1;
    if (o.positional.empty() || o.positional.size() > most)
        return usage_error(verb + (checkgroups ? " takes one FILE" : verb == "newgroup" ? " takes GROUP and perhaps \"moderated\"" : " takes one GROUP"));
    if (o.positional.size() == 2 && o.positional[1] != "moderated")
        return usage_error("newgroup takes \"moderated\" after GROUP, not \"" + o.positional[1] + "\"");
    r.moderated = o.positional.size() == 2;
    if (verb == "newgroup" && !o.description) return usage_error("newgroup needs --description TEXT");
    if (checkgroups && !o.newsgroups) return usage_error("checkgroups needs --newsgroups LIST");

    if (o.from) {
        if (!is_address(*o.from)) return usage_error("--from takes an e-mail address, local@domain");
        r.from = *o.from;
    } else {
        settings_store store = settings_create(settings_keys);
        const bool loaded = load_settings(&store, settings_file);
        const std::string* sender = settings_get(&store, sender_slot);
        if (!loaded) return usage_error("--from ADDR is needed: no quillmar.ini can be read in the working directory");
        if (!sender) return usage_error("--from ADDR is needed: quillmar.ini gives no sender");
        if (!is_address(*sender))
            return usage_error("--from ADDR is needed: the sender " + *sender +
                               " in quillmar.ini is not an e-mail address");
        r.from = *sender;
    }
    r.newsgroups = o.newsgroups.value_or("");
    r.description = o.description.value_or("");
    r.scope = o.scope;
    r.serial = o.serial.value_or("");
    std::string list_file;
    if (checkgroups) {
        list_file = o.positional[0];
        std::string text;
        if (read_text_file(list_file, text) != read_status::ok) return failure("cannot read " + list_file + ".", 2);
        read_list(text, r.list, r.list_lines);
    } else {
        r.group = o.positional[0];
    }
    if (std::string why = request_problem(r); !why.empty()) return failure("refused: " + why + ".");

    const std::optional<std::string> unique = random_digits();
    if (!unique) return failure("no source of random numbers for the Message-ID.");
    const composition c = compose(r, std::chrono::system_clock::now(), *unique);

    // Each problem where its user can find it: a line of the list file, or
    // the arguments.
    std::vector<finding> findings = check_article(c.text);
    for (finding& f : findings) f.line = f.line < c.source_line.size() ? c.source_line[f.line] : 0;
    std::stable_sort(findings.begin(), findings.end(),
                     [](const finding& a, const finding& b) { return a.line < b.line; });
    for (const finding& f : findings)
        put(stderr, f.line ? finding_line(list_file, f) : "quillmar-control: " + finding_text(f));
    if (has_error(findings)) return failure("refused: the article would not pass check; nothing written.");

    if (!o.output) {
        std::fwrite(c.text.data(), 1, c.text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : failure("cannot write standard output.");
    }
    replacement_file out(*o.output);
    if (!out.is_open()) return failure("cannot open file " + *o.output + " for output.");
    out.writer().write(c.text);
    if (!out.commit()) return failure("cannot write file " + *o.output + "; it is left as it was.");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    quillmar::platform::prepare_process();
    std::vector<std::string> args = quillmar::platform::program_arguments(argc, argv);
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::printf("%s%s", usage, help);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("quillmar-control %s\n", QUILLMAR_VERSION);
        return 0;
    }
    if (args.empty()) return usage_error("no command given");
    const std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "check") {
        if (!args.empty() && args[0] == "--") args.erase(args.begin());
        for (const std::string& a : args)
            if (a.size() > 1 && a[0] == '-') return usage_error("check takes no option " + a);
        return check_files(args);
    }
    if (verb == "newgroup" || verb == "rmgroup" || verb == "checkgroups") return compose_article(verb, args);
    return usage_error("unknown command " + verb);
}
