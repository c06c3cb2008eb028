// quillmar-control: writes newgroup, rmgroup and checkgroups articles ready
// for quillmar, and checks control articles before they are signed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/command_line.h"
#include "common/messages.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "common/result.h"
#include "common/text_file.h"
#include "control/check_article.h"
#include "control/compose.h"
#include "control/message_fields.h"
#include "platform/console.h"
#include "platform/processes.h"
#include "settings/signer_settings.h"

namespace {

using namespace quillmar;
using namespace quillmar::control;

constexpr const char* usage =
    "usage: quillmar-control newgroup GROUP [moderated] --description TEXT [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control rmgroup GROUP [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control checkgroups FILE --newsgroups LIST [--scope SCOPE]... [--serial N] [--from ADDR] [-o FILE]\n"
    "       quillmar-control check [--now DATE] FILE...\n"
    "       quillmar-control -h | --help | --version\n";

constexpr const char* help =
    "Writes a newgroup, rmgroup or checkgroups control article, ready for quillmar\n"
    "to sign, on standard output or to FILE (-o): From is ADDR (local@domain, or\n"
    "Name <local@domain>), Sender and Approved its address (default: the sender in\n"
    "quillmar.ini, when it is an e-mail address), Date and Message-ID are made new.\n"
    "An article that `check` would find wrong is refused.\n"
    "checkgroups lists the newsgroups lines of FILE (name, tab, description),\n"
    "sorted; a scope word beginning with \"!\" excludes a sub-hierarchy; the serial\n"
    "defaults to the time, YYYYMMDDHHMMSS (UTC), larger on every run.\n"
    "`check` prints each problem of each FILE as FILE:LINE: error: TEXT (or\n"
    "warning, or note); it measures the Date against the clock, or DATE (--now).\n"
    "Options take their value after a blank or after \"=\". Exit status: 0 fine,\n"
    "1 an error found or refused, 2 a usage error or a file that cannot be read.\n"
    "See quillmar-control(1).\n";

constexpr std::string_view prefix = "quillmar-control";

// The exit statuses besides 0 and the usage error's.
constexpr int refused_status = 1;    // an error found, or an article refused
constexpr int unreadable_status = 2; // a file that cannot be read

// Why, and the usage, on standard error; exit status 2.
int usage_error(const std::string& why) { return report::usage_error(prefix, why, usage); }

// A failure's line on standard error; the exit status `status`.
int said(const failure& f, int status) {
    report::line(stderr, prefix, f.line);
    return status;
}

// "cannot read FILE: REASON."
std::string cannot_read(const std::string& file, const std::string& reason) {
    return "cannot read " + report::visible(file) + ": " + reason + ".";
}

void put(std::FILE* stream, const std::string& line) { quillmar::platform::write_message(stream, line + "\n"); }

int check_files(const std::vector<std::string>& files, std::chrono::system_clock::time_point now) {
    if (files.empty()) return usage_error("check needs at least one FILE");
    int status = 0;
    for (const std::string& file : files) {
        const input_text read = read_input(file);
        if (!read.ok()) {
            std::fflush(stdout);
            status = said({cannot_read(file, read.reason)}, unreadable_status);
            continue;
        }
        const std::vector<finding> findings = check_article(read.text, now);
        for (const finding& f : findings) put(stdout, finding_line(file, f));
        if (status == 0 && has_error(findings)) status = refused_status;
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

// The options of a verb that composes an article: "--name=value" or
// "--name value"; "--" ends them.
command_line::syntax compose_syntax(const std::string& verb) {
    command_line::syntax rules{.options = {{"--from"}, {"--newsgroups"}, {"-o"}},
                               .value_after_equals = true,
                               .double_dash_ends_options = true};
    if (verb == "newgroup") rules.options.push_back({"--description"});
    if (verb == "checkgroups") {
        rules.options.push_back({"--serial"});
        rules.options.push_back({.name = "--scope", .repeatable = true});
    }
    return rules;
}

// What is wrong with the options of `verb`, for its usage error.
std::string misuse_words(const command_line::misuse& m, const std::string& verb) {
    return command_line::words_of(m) + (m.what == command_line::misuse::unknown_option ? " for " + verb : "");
}

// What a verb that composes an article is asked for: the request, the list
// file it reads (checkgroups), and where the article goes (none: standard
// output).
struct compose_order {
    request r;
    std::string list_file;
    std::optional<std::string> output;
};

// The order the command line gives, From, Sender and Approved taken from
// quillmar.ini where --from is not given. Its failures are usage errors.
result<compose_order> read_compose_order(const std::string& verb, const std::vector<std::string>& args) {
    const command_line::parsed line = command_line::parse(args, compose_syntax(verb));
    if (line.fault) return failure{misuse_words(*line.fault, verb)};
    const command_line::arguments& o = line.args;
    const std::vector<std::string>& positional = o.operands;
    const std::optional<std::string> description = o.value_of("--description"), from = o.value_of("--from"),
                                     newsgroups = o.value_of("--newsgroups"), serial = o.value_of("--serial");
    const bool checkgroups = verb == "checkgroups";

    compose_order order;
    request& r = order.r;
    r.verb = verb;
    const std::size_t most = verb == "newgroup" ? 2 : 1;
    if (positional.empty() || positional.size() > most)
        return failure{verb + (checkgroups ? " takes one FILE" : verb == "newgroup" ? " takes GROUP and perhaps \"moderated\"" : " takes one GROUP")};
    if (positional.size() == 2 && positional[1] != "moderated")
        return failure{"newgroup takes \"moderated\" after GROUP, not \"" + positional[1] + "\""};
    r.moderated = positional.size() == 2;
    if (verb == "newgroup" && !description) return failure{"newgroup needs --description TEXT"};
    if (checkgroups && !newsgroups) return failure{"checkgroups needs --newsgroups LIST"};

    if (from) {
        const std::optional<mailbox> given = read_mailbox(*from);
        if (!given) return failure{"--from takes an e-mail address, local@domain, or Name <local@domain>"};
        r.from = given->from;
        r.address = given->address;
    } else {
        const std::optional<settings_store> settings = read_quillmar_settings().store;
        if (!settings) return failure{"--from ADDR is needed: no quillmar.ini can be read in the working directory"};
        const std::optional<std::string_view> sender = settings_get(*settings, sender_slot);
        if (!sender) return failure{"--from ADDR is needed: quillmar.ini gives no sender"};
        if (!is_address(*sender))
            return failure{"--from ADDR is needed: the sender " + std::string(*sender) +
                           " in quillmar.ini is not an e-mail address"};
        r.from = r.address = *sender;
    }
    r.newsgroups = newsgroups.value_or("");
    r.description = description.value_or("");
    r.scope = o.values_of("--scope");
    r.serial = serial.value_or("");
    if (checkgroups)
        order.list_file = positional[0];
    else
        r.group = positional[0];
    order.output = o.value_of("-o");
    return order;
}

// The newsgroups lines of checkgroups' list file, into the request.
result<void> read_list_file(compose_order& order) {
    if (order.r.verb != "checkgroups") return {};
    const input_text list = read_input(order.list_file);
    if (!list.ok()) return failure{cannot_read(order.list_file, list.reason)};
    read_list(list.text, order.r.list, order.r.list_lines);
    return {};
}

// Composes the article, dated now, and writes it where the order says, once
// check finds no error in it; each problem check finds is said on standard
// error, where its user can find it: a line of the list file, or the
// arguments.
result<void> write_article(const compose_order& order) {
    const request& r = order.r;
    if (std::string why = request_problem(r); !why.empty()) return failure{"refused: " + why + "."};

    const std::optional<std::string> unique = random_digits();
    if (!unique) return failure{"no source of random numbers for the Message-ID."};
    const auto now = std::chrono::system_clock::now();
    const composition c = compose(r, now, *unique);
    // The serial is the second: the next run's is larger once it has passed.
    if (r.verb == "checkgroups" && r.serial.empty())
        std::this_thread::sleep_until(std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1));

    std::vector<finding> findings = check_article(c.text, now);
    for (finding& f : findings) f.line = f.line < c.source_line.size() ? c.source_line[f.line] : 0;
    std::stable_sort(findings.begin(), findings.end(),
                     [](const finding& a, const finding& b) { return a.line < b.line; });
    for (const finding& f : findings) {
        if (f.line)
            put(stderr, finding_line(order.list_file, f));
        else
            report::line(stderr, prefix, finding_text(f));
    }
    if (has_error(findings)) return failure{"refused: the article would not pass check; nothing written."};

    if (!order.output) {
        std::fwrite(c.text.data(), 1, c.text.size(), stdout);
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
        return failure{"cannot write standard output."};
    }
    replacement_file out(*order.output);
    if (!out.is_open()) return failure{messages::fill(messages::cannot_open_output, {*order.output})};
    out.writer().write(c.text);
    if (!out.commit()) return failure{messages::fill(messages::cannot_write_output, {*order.output})};
    return {};
}

// The run, once its process is prepared.
int run(std::vector<std::string> args) {
    if (command_line::standard_option option = command_line::standard_option_of(args);
        option != command_line::standard_option::none)
        return report::answer(stdout, option, prefix, std::string(usage) + help);
    if (args.empty()) return usage_error("no command given");
    const std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "check") {
        const command_line::parsed line = command_line::parse(
            args, {.options = {{"--now"}}, .value_after_equals = true, .double_dash_ends_options = true});
        if (line.fault) return usage_error(misuse_words(*line.fault, verb));
        auto now = std::chrono::system_clock::now();
        if (const std::optional<std::string> given = line.args.value_of("--now")) {
            const std::optional<std::chrono::sys_seconds> at = date_time(*given);
            if (!at) return usage_error("--now takes a date such as \"Wed, 16 Dec 2026 12:00:00 +0000\"");
            now = *at;
        }
        return check_files(line.args.operands, now);
    }
    if (verb != "newgroup" && verb != "rmgroup" && verb != "checkgroups") return usage_error("unknown command " + verb);
    result<compose_order> order = read_compose_order(verb, args);
    if (!order) return usage_error(order.error().line);
    if (const result<void> listed = read_list_file(*order); !listed) return said(listed.error(), unreadable_status);
    if (const result<void> written = write_article(*order); !written) return said(written.error(), refused_status);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    quillmar::platform::prepare_process();
    std::vector<std::string> args = quillmar::platform::program_arguments(argc, argv);
    try {
        return run(std::move(args));
    } catch (const std::bad_alloc&) {
        return said({std::string(messages::input::out_of_memory)}, unreadable_status);
    }
}
