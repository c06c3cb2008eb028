// quillmar-control: writes newgroup, rmgroup and checkgroups articles ready
// for quillmar, and checks control articles before they are signed.
#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/program.h"
#include "common/messages.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "common/result.h"
#include "common/text_file.h"
#include "control/batch_directory.h"
#include "control/changes.h"
#include "control/check_article.h"
#include "control/compose.h"
#include "control/control_arguments.h"
#include "control/control_messages.h"
#include "control/message_fields.h"
#include "platform/console.h"
#include "platform/processes.h"

namespace {

using namespace quillmar;
using namespace quillmar::control;

constexpr const char* usage =
    "usage: quillmar-control newgroup GROUP [moderated] --description TEXT [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control rmgroup GROUP [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
    "       quillmar-control checkgroups FILE --newsgroups LIST [--scope SCOPE]... [--serial N] [--from ADDR] [-o FILE]\n"
    "       quillmar-control changes OLD NEW --newsgroups LIST [--scope SCOPE]... [--from ADDR] (-o DIR | --dry-run)\n"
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
    "`changes` compares OLD (a list, a checkgroups article, or - for none) with\n"
    "NEW and writes into DIR, new or empty, the articles that bring servers in\n"
    "line, numbered in sending order: newgroups, rmgroups, NEW's checkgroups;\n"
    "--dry-run prints one line per article instead.\n"
    "`check` prints each problem of each FILE as FILE:LINE: error: TEXT (or\n"
    "warning, or note); it measures the Date against the clock, or DATE (--now).\n"
    "Options take their value after a blank or after \"=\". Exit status: 0 fine,\n"
    "1 an error found or refused, 2 a usage error or a file that cannot be read.\n"
    "See quillmar-control(1).\n";

constexpr std::string_view prefix = "quillmar-control";

// The exit statuses besides 0 and the usage error's.
constexpr int refused_status = 1;    // an error found, or an article refused
// The same number as a usage error's, so only the message tells a file that cannot be read from a
// wrong command line.
constexpr int unreadable_status = 2; // a file that cannot be read

// Why, and the usage, on standard error; exit status 2.
int usage_error(const std::string& why) { return report::usage_error(prefix, why, usage); }

// A failure's line, and its cause where it has one, on standard error; the
// exit status `status`.
int said(const failure& f, int status) { return say_failure(prefix, f, status); }

// "cannot read FILE: REASON."
std::string cannot_read(const std::string& file, const std::string& reason) {
    return control_messages::fill(control_messages::cannot_read, {report::visible(file), reason});
}

// "refused: WHY.", WHY after LABEL (the article's name, or nothing).
std::string refused(const std::string& label, std::string_view why) {
    return control_messages::fill(control_messages::refused, {label + std::string(why)});
}

void put(std::FILE* stream, const std::string& line) { quillmar::platform::write_message(stream, line + "\n"); }

// Each problem of each file on standard output; a file that cannot be read
// said on standard error, and the others checked.
int check_files(const check_order& order) {
    int status = 0;
    for (const std::string& file : order.files) {
        const input_text read = read_input(file);
        if (!read.ok()) {
            std::fflush(stdout);
            status = said({cannot_read(file, read.reason)}, unreadable_status);
            continue;
        }
        const std::vector<finding> findings = check_article(read.text, order.now);
        for (const finding& f : findings) put(stdout, finding_line(file, f));
        if (status == 0 && has_error(findings)) status = refused_status;
    }
    std::fflush(stdout);
    return status;
}

// 32 hexadecimal digits for a new Message-ID: from a generator seeded
// once a run with 128 bits of the system's source of random numbers, which
// may take far longer to read than the generator (a batch of `changes`
// makes hundreds); nothing when the system has no such source.
std::optional<std::string> random_digits() {
    static const std::optional<std::mt19937_64> seeded = []() -> std::optional<std::mt19937_64> {
        try {
            std::random_device source;
            std::seed_seq seed{source(), source(), source(), source()};
            return std::mt19937_64(seed);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }();
    if (!seeded) return std::nullopt;
    static std::mt19937_64 generator = *seeded;
    std::string digits;
    for (int i = 0; i < 2; ++i) {
        char part[17];
        std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(generator()));
        digits += part;
    }
    return digits;
}

// Says each error of the list read from `file` on standard error, at its
// line of the file; true when there was one. The list's warnings are its
// checkgroups' own, said when that is checked.
bool said_list_errors(const std::string& file, const read_group_list& read) {
    bool wrong = false;
    for (const finding& f : read.findings)
        if (f.severity == problem::level::error) {
            put(stderr, finding_line(file, f));
            wrong = true;
        }
    return wrong;
}

// The newsgroups lines of checkgroups' list file, into the request; when
// the file cannot be read or the list has errors, the exit status, said.
std::optional<int> read_checkgroups_list(compose_order& order) {
    if (order.r.verb != "checkgroups") return std::nullopt;
    const input_text list = read_input(order.list_file);
    if (!list.ok()) return said({cannot_read(order.list_file, list.reason)}, unreadable_status);
    const read_group_list read = read_list_file(list.text, order.r.scope);
    if (said_list_errors(order.list_file, read))
        return said({refused("", control_messages::would_not_pass)}, refused_status);
    take_list(order.r, read.groups);
    return std::nullopt;
}

// The serial is the second: the next run's is larger once it has passed.
void let_the_serial_pass(std::chrono::system_clock::time_point now) {
    std::this_thread::sleep_until(std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1));
}

// The article for `r`, dated `now`, once check finds no error in it; each
// problem check finds is said on standard error, where its user can find
// it: at a line of `list_file` where it comes from one, else after `label`
// (the article's name, or nothing).
result<composition> checked_article(const request& r, std::chrono::system_clock::time_point now,
                                    const std::string& list_file, const std::string& label) {
    if (std::string why = request_problem(r); !why.empty()) return failure{refused(label, why)};
    const std::optional<std::string> unique = random_digits();
    if (!unique) return failure{std::string(control_messages::no_random_numbers)};
    composition c = compose(r, now, *unique);

    std::vector<finding> findings = check_article(c.text, now);
    for (finding& f : findings) f.line = f.line < c.source_line.size() ? c.source_line[f.line] : 0;
    std::stable_sort(findings.begin(), findings.end(),
                     [](const finding& a, const finding& b) { return a.line < b.line; });
    // A problem of what the command line gave is found at each line that
    // carries it (a newgroup's group in Control, Newsgroups and its
    // newsgroups line): it is said once.
    std::vector<std::string> unplaced;
    for (const finding& f : findings) {
        if (f.line) {
            put(stderr, finding_line(list_file, f));
            continue;
        }
        std::string said_text = label + finding_text(f);
        if (std::find(unplaced.begin(), unplaced.end(), said_text) != unplaced.end()) continue;
        report::line(stderr, prefix, said_text);
        unplaced.push_back(std::move(said_text));
    }
    if (has_error(findings)) return failure{refused(label, control_messages::would_not_pass)};
    return c;
}

// Composes the article, dated now, and writes it where the order says, once
// check finds no error in it.
result<void> write_article(const compose_order& order) {
    const request& r = order.r;
    const auto now = std::chrono::system_clock::now();
    const result<composition> checked = checked_article(r, now, order.list_file, "");
    if (!checked) return checked.error();
    const composition& c = *checked;
    if (r.verb == "checkgroups" && r.serial.empty()) let_the_serial_pass(now);

    if (!order.output) {
        std::fwrite(c.text.data(), 1, c.text.size(), stdout);
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
        return failure{std::string(control_messages::cannot_write_standard_output)};
    }
    replacement_file out(*order.output);
    if (!out.is_open()) return failure{messages::fill(messages::cannot_open_output, {*order.output})};
    out.writer().write(c.text);
    if (!out.commit()) return failure{messages::fill(messages::cannot_write_output, {*order.output})};
    return {};
}

// The groups of a list file or checkgroups article `file`, read into
// `text`; its errors are said on standard error at their lines.
struct groups_file {
    std::unique_ptr<std::string> text; // where the list's views point, moved or not
    read_group_list list;
};
result<groups_file> read_groups_of(const std::string& file, const std::vector<std::string>& scope) {
    groups_file listed{std::make_unique<std::string>(), {}};
    if (file == "-") return listed;
    input_text got = read_input(file);
    if (!got.ok()) return failure{cannot_read(file, got.reason)};
    *listed.text = std::move(got.text);
    listed.list = read_groups(*listed.text, scope);
    return listed;
}

// The articles that bring servers from OLD to NEW, each checked, written
// into DIR or, with --dry-run, planned on standard output.
int run_changes(const changes_order& order) {
    const request& shared = order.shared;
    const result<groups_file> old = read_groups_of(order.old_file, shared.scope);
    if (!old) return said(old.error(), unreadable_status);
    const result<groups_file> now_listed = read_groups_of(order.new_file, shared.scope);
    if (!now_listed) return said(now_listed.error(), unreadable_status);
    // A list's errors stop the batch here.
    const bool old_wrong = said_list_errors(order.old_file, old->list);
    if (said_list_errors(order.new_file, now_listed->list) || old_wrong)
        return said({refused("", control_messages::lists_have_errors)}, refused_status);

    const std::vector<listed_group>& groups = now_listed->list.groups;
    std::vector<change> plan = plan_changes(old->list.groups, groups);
    if (plan.empty()) {
        report::line(stderr, prefix,
                     control_messages::fill(control_messages::no_change,
                                    {report::visible(order.old_file), report::visible(order.new_file)}));
        return 0;
    }
    plan.push_back({"checkgroups", "", false, "", "the " + std::to_string(groups.size()) + " groups of " +
                                                      report::visible(order.new_file), ""});

    const auto now = std::chrono::system_clock::now();
    batch_files files;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const change& c = plan[i];
        request r = shared;
        r.verb = c.verb;
        r.group = c.group;
        r.moderated = c.moderated;
        r.description = c.description;
        r.news = c.news;
        // A newgroup or rmgroup goes to its group, the checkgroups to LIST.
        if (c.verb != "checkgroups") r.newsgroups.clear();
        if (c.verb == "checkgroups") {
            take_list(r, groups);
            if (old->list.serial) r.serial = serial_after(*old->list.serial, serial_digits(now));
        }
        const std::string name = batch_file_name(i + 1, plan.size(), c);
        const result<composition> article = checked_article(r, now, order.new_file, name + ": ");
        if (!article) return said(article.error(), refused_status);
        files.emplace_back(name, article->text);
    }
    if (!order.dir) {
        for (const change& c : plan) put(stdout, plan_line(c));
        std::fflush(stdout);
        return 0;
    }
    if (const result<void> written = write_batch(*order.dir, files); !written) return said(written.error(), refused_status);
    let_the_serial_pass(now);
    return 0;
}

// The run, once its process is prepared and the standard options answered.
int run(std::vector<std::string> args) {
    if (args.empty()) return usage_error(std::string(control_messages::no_command));
    const std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "check") {
        const result<check_order> order = read_check_order(args, std::chrono::system_clock::now());
        if (!order) return usage_error(order.error().line);
        return check_files(*order);
    }
    if (verb == "changes") {
        const result<changes_order> order = read_changes_order(args);
        if (!order) return usage_error(order.error().line);
        return run_changes(*order);
    }
    if (verb != "newgroup" && verb != "rmgroup" && verb != "checkgroups")
        return usage_error(control_messages::fill(control_messages::unknown_command, {verb}));
    result<compose_order> order = read_compose_order(verb, args);
    if (!order) return usage_error(order.error().line);
    if (const std::optional<int> status = read_checkgroups_list(*order)) return *status;
    if (const result<void> written = write_article(*order); !written) return said(written.error(), refused_status);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return program_main(
        argc, argv, {prefix, prefix, std::string(usage) + help}, [](const std::vector<std::string>& args) { return run(args); },
        [](const std::vector<std::string>&) { return unreadable_status; });
}
