// quillmar-verify: checks the signature of signed control messages with
// GnuPG as a news server does, and gives its verdict on each article: a
// line, INN's exit status and user id, or a JSON object.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "article/server_reading.h"
#include "common/command_line.h"
#include "common/program.h"
#include "common/messages.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "common/result.h"
#include "common/shown_text.h"
#include "common/text_file.h"
#include "platform/access.h"
#include "platform/path_check.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/processes.h"
#include "trust/path_refusal.h"
#include "verify/article_verdict.h"
#include "verify/control_groups.h"
#include "verify/from_address.h"
#include "verify/gpg_run.h"
#include "verify/gpg_status.h"
#include "verify/hierarchies.h"
#include "verify/signed_article.h"
#include "verify/verify_arguments.h"
#include "verify/verify_messages.h"

namespace {

using namespace quillmar;
using namespace quillmar::verify;
namespace fs = std::filesystem;

// Its second line under the first's options.
const std::string usage = std::string(verify_messages::usage) + "\n" +
                          std::string(std::string_view("usage: quillmar-verify ").size(), ' ') +
                          std::string(verify_messages::usage_continued) + "\n";

// The help text, after the usage.
constexpr const char* help =
    "       quillmar-verify -h | --help | --version\n"
    "Checks the X-PGP-Sig signature of signed control messages with gpg, as a\n"
    "news server does: the detached signature against the signed headers and\n"
    "the body. Reads each ARTICLE, or standard input without one or for \"-\".\n"
    "Prints its verdict on each: \"quillmar-verify: VERDICT\" for one article,\n"
    "\"ARTICLE: VERDICT\" for several. Exit status 0 when every signature is good,\n"
    "1 otherwise and when a file or gpg fails (said on standard error), 2 for a\n"
    "usage error.\n"
    "  --homedir DIR       use the GnuPG home DIR instead of the default one\n"
    "  --keyring FILE      use the keys of FILE and no other: a keyring, a keybox\n"
    "                      or an armored key file\n"
    "  --hierarchies FILE  the keys that may sign for each hierarchy:\n"
    "                      lines \"PATTERN FINGERPRINT...\"\n"
    "  --export DIR        write the signed text and the detached signature given\n"
    "                      to gpg as DIR/signed-text and DIR/signature.asc (several\n"
    "                      articles: DIR/1/, DIR/2/, ...), for gpgv or sqv\n"
    "  --json              one JSON object per article on standard output\n"
    "  --inn               INN's verifier interface: the user id on a good signature;\n"
    "                      exit status 0 good, 1 no signature, 2 unknown key, 3 bad,\n"
    "                      4 not allowed or --findid not found, 255 other failures\n"
    "  --findid TEXT       with --inn: good only with a user id that holds TEXT;\n"
    "                      it pins no key: --hierarchies does\n"
    "  --test              with --inn: gpg's output on standard error\n"
    "  -h, --help          print this text\n"
    "  --version           print the version\n"
    "See quillmar-verify(1).\n";

constexpr std::string_view prefix = "quillmar-verify";

// The exit status when a file or gpg fails before any article is judged:
// INN reads 255 as a failure that is not a verdict.
int failure_status(const verify_arguments& given) { return given.inn ? 255 : 1; }

// What is needed to judge the articles of one run, prepared once.
struct run_context {
    const verify_arguments& given;
    scratch_space scratch;
    std::optional<hierarchy_pins> pins;
    std::optional<result<gpg_keys>> keys;            // prepared for the first article gpg checks
    std::optional<result<user_id_listing>> listing;  // listed when first needed
};

// The article's text: the file, or standard input for "-", within the
// limit of what is read.
result<std::string> read_article(const std::string& name) {
    input_text read = read_input(name);
    if (read.ok()) return std::move(read.text);
    const std::string file = name == "-" ? "standard input" : report::visible(name);
    return failure{verify_messages::fill(verify_messages::cannot_read, {file, read.reason})};
}

// The hierarchy file's rules, read before any article is judged, through
// the descriptor that the path check judged: no other user may change which
// keys may sign.
result<hierarchy_pins> read_pins(const std::string& path) {
    const platform::checked_file opened = platform::open_checked(path, platform::entry_rule::own_file);
    const file_text read = read_opened_file(opened.opened, opened.error);
    if (const std::optional<platform::path_fault>& fault = opened.check.fault) {
        std::string problem = fault_words(*fault);
        if (const std::string fix = fix_words(fault->fix); !fix.empty()) problem += "; to mend it: " + fix;
        return failure{verify_messages::fill(verify_messages::hierarchy_file_refused, {report::visible(path), problem})};
    }
    if (!read.ok())
        return failure{verify_messages::fill(
            verify_messages::cannot_read, {verify_messages::fill(verify_messages::hierarchy_file, {report::visible(path)}),
                                           report::file_failure(path, read.error)})};
    const result<hierarchy_pins> pins = read_hierarchies(read.text, report::visible(path));
    if (!pins) return failure{pins.error().line + "."};
    return pins;
}

// A directory for --export opened, or why not: the first thing on its way
// that is not the user's own, or why it could not be made.
struct export_opening {
    std::unique_ptr<platform::checked_directory> held;
    std::optional<platform::path_fault> fault;
    std::string cannot_make; // the system's reason
};

// Opens `dir` as the user's own from the root down, making it when absent,
// as the directories above it, each only in one that passed.
export_opening open_export_directory(const std::string& dir) {
    auto held = std::make_unique<platform::checked_directory>(dir, platform::entry_rule::own_directory);
    if (held->is_open()) return {std::move(held), std::nullopt, {}};
    fs::path named = platform::file_path(dir);
    if (!named.has_filename()) named = named.parent_path();
    const fs::path leaf = named.filename();
    if (held->check().fault->missing && !leaf.empty() && leaf != "." && leaf != "..") {
        const fs::path above_name = named.parent_path().empty() ? fs::path(".") : named.parent_path();
        export_opening above = open_export_directory(platform::path_name(above_name));
        if (!above.held) {
            // What is wrong with a directory above is said of it.
            if (above.fault && above.fault->where == platform::path_fault::place::entry && !above.fault->missing)
                above.fault->where = platform::path_fault::place::directory;
            return above;
        }
        std::error_code ec;
        fs::create_directory(platform::file_path(above.held->entry(platform::path_name(leaf))), ec);
        if (ec) return {nullptr, std::nullopt, report::file_failure("", ec.value())};
        held = std::make_unique<platform::checked_directory>(dir, platform::entry_rule::own_directory);
        if (held->is_open()) return {std::move(held), std::nullopt, {}};
    }
    return {nullptr, held->check().fault, {}};
}

// The directory --export writes in, held open: the user's own from the
// root down (a directory nobody else may write, and nothing on its way that
// another user could change, a link included), made when absent.
result<std::unique_ptr<platform::checked_directory>> export_directory(const std::string& dir) {
    export_opening opened = open_export_directory(dir);
    if (opened.held) return std::move(opened.held);
    if (!opened.fault)
        return failure{verify_messages::fill(verify_messages::cannot_make_export, {report::visible(dir), opened.cannot_make})};
    namespace words = messages::trust;
    const failure refused = path_refusal(messages::fill(words::export_directory, {dir}), *opened.fault,
                                         {words::change_exported, words::fix_own_export_directory});
    return failure{report::visible(in_one_sentence(refused)) + "."};
}

// Replaces the file `name` of the directory `held` (named `dir`) with `text`,
// through the directory held open.
result<void> replace_in(const platform::checked_directory& held, const std::string& dir, const char* name,
                        const std::string& text) {
    replacement_file file(held.entry(name));
    if (file.is_open()) file.writer().write(text);
    if (!file.is_open() || !file.commit(replacement_file::durability::in_cache))
        return failure{verify_messages::fill(verify_messages::cannot_write,
                                             {report::visible(platform::path_name(platform::file_path(dir) / name))})};
    return {};
}

// Writes what gpg is given for the article into `dir`, made when absent; an
// article gpg is not given (no `check`, or a refused one) leaves no files of
// an earlier run there.
result<void> export_files(const std::string& dir, const server_check* check) {
    const result<std::unique_ptr<platform::checked_directory>> opened = export_directory(dir);
    if (!opened) return opened.error();
    const platform::checked_directory& held = **opened;
    if (!check || !check->refusal.empty()) {
        platform::delete_file(held.entry("signature.asc"));
        platform::delete_file(held.entry("signed-text"));
        return {};
    }
    if (result<void> written = replace_in(held, dir, "signature.asc", check->signature); !written) return written;
    return replace_in(held, dir, "signed-text", text_for_gpg(*check));
}

// The keys gpg checks with, prepared once for the run.
result<gpg_keys>& keys_of(run_context& run) {
    if (!run.keys) run.keys = prepare_keys(run.given, run.scratch);
    return *run.keys;
}

// The user ids of every key, listed once for the run.
const result<user_id_listing>& listing_of(run_context& run, gpg_keys& keys) {
    if (!run.listing) run.listing = list_user_ids(keys, run.scratch);
    return *run.listing;
}

article_verdict::kind kind_of(gpg_verdict::kind k) {
    switch (k) {
    case gpg_verdict::good:
    case gpg_verdict::expired_key: return article_verdict::good;
    case gpg_verdict::bad: return article_verdict::bad;
    case gpg_verdict::unknown_key: return article_verdict::unknown_key;
    case gpg_verdict::revoked_key: return article_verdict::revoked_key;
    case gpg_verdict::expired_sig: return article_verdict::expired_signature;
    case gpg_verdict::unusable: return article_verdict::unusable;
    case gpg_verdict::gpg_failed: return article_verdict::failed;
    }
    return article_verdict::failed;
}

// What the hierarchy file and --findid make of a good signature; `excluded`:
// the hierarchies a checkgroups leaves out.
void judge_permission(article_verdict& v, const run_context& run, const std::vector<std::string>& excluded) {
    if (run.pins) {
        const std::optional<std::string> denied =
            v.fingerprint.empty() ? std::optional<std::string>("(no key)")
                                  : first_not_allowed(*run.pins, v.fingerprint, v.groups, excluded);
        v.allowed = !denied;
        if (denied && v.verdict == article_verdict::good) {
            v.verdict = article_verdict::not_allowed;
            v.line = verify_messages::fill(verify_messages::not_allowed,
                                           {v.fingerprint, escaped(*denied), quoted_text(v.user_id)});
            return;
        }
    }
    if (run.given.findid && v.verdict == article_verdict::good) {
        const std::string& text = *run.given.findid;
        for (const std::string& id : v.user_ids)
            if (id.find(text) != std::string::npos) {
                v.user_id = id;
                return;
            }
        v.verdict = article_verdict::not_allowed;
        v.line = verify_messages::fill(verify_messages::findid_not_found,
                                       {v.fingerprint, quoted_text(text), quoted_text(v.user_id)});
    }
}

// Judges the article as a news server does.
article_verdict judge(const std::string& name, run_context& run, const std::string& export_dir) {
    result<std::string> text = read_article(name);
    article_verdict v;
    // No verdict: what was learnt of the article stays, for --json.
    const auto no_verdict = [&v](const failure& f) {
        v.verdict = article_verdict::failed;
        v.line.clear();
        v.cause = f.line;
        return v;
    };
    if (!text) return no_verdict(text.error());
    // As a news server receives it: NNTP ends the last line.
    *text += missing_line_end(*text);
    const server_reading reading = read_as_server(*text);
    if (run.pins) v.allowed = false; // until a good signature by a key listed for every group
    const control_groups acted = groups_acted_on(reading);
    v.control = acted.control;
    v.groups = acted.groups;
    const result<pgp_sig> sig = read_pgp_sig(reading);
    if (!sig && !export_dir.empty())
        if (const result<void> cleared = export_files(export_dir, nullptr); !cleared) return no_verdict(cleared.error());
    if (!sig) {
        v.verdict = fields_named(reading, "X-PGP-Sig").empty() ? article_verdict::no_signature : article_verdict::refused;
        v.line = sig.error().line;
        return v;
    }
    v.signed_headers = sig->names;
    const server_check check = rebuild_for_check(reading, *sig);
    if (!export_dir.empty())
        if (const result<void> exported = export_files(export_dir, &check); !exported) return no_verdict(exported.error());
    if (!check.refusal.empty()) {
        v.verdict = article_verdict::refused;
        v.line = check.refusal;
        return v;
    }

    result<gpg_keys>& keys = keys_of(run);
    if (!keys) return no_verdict(keys.error());
    const result<gpg_verdict> gpg = check_signature(check, *keys, run.scratch, run.given.test);
    if (!gpg) return no_verdict(gpg.error());
    v.verdict = kind_of(gpg->result);
    v.key_expired = gpg->result == gpg_verdict::expired_key;
    v.fingerprint = gpg->fingerprint;
    v.issuer = issuer_of(*gpg);
    v.user_id = gpg->user_id;
    v.line = verdict_line(*gpg);
    // Outside INN's interface, a good signature's From is held against the
    // key's user ids.
    const std::vector<const header_field*> from = fields_named(reading, "From");
    const bool check_from = !run.given.inn && gpg->passes() && !from.empty();
    const bool need_ids = run.given.json || run.given.findid || v.verdict == article_verdict::unknown_key || check_from;
    if (need_ids) {
        const result<user_id_listing>& listing = listing_of(run, *keys);
        if (!listing) return no_verdict(listing.error());
        if (listing->empty()) return no_verdict({verify_messages::fill(verify_messages::no_public_key, {keys->named})});
        if (auto found = listing->find(v.fingerprint); found != listing->end()) v.user_ids = found->second;
    }
    if (check_from)
        if (const std::optional<std::string> address = unlisted_from(from.front()->value, v.user_ids))
            v.warning = verify_messages::fill(verify_messages::from_not_user_id, {escaped(*address)});
    judge_permission(v, run, acted.excluded);
    return v;
}

// Prints the verdict as the command line asks; `name` is the article's
// when there are several. The exit status it makes.
int report_verdict(const article_verdict& v, const std::string& article, bool several, const verify_arguments& given) {
    if (!v.cause.empty()) report::line(stderr, prefix, v.cause);
    if (!v.warning.empty())
        report::line(stderr, prefix,
                     several ? verify_messages::fill(verify_messages::article_warning, {report::visible(article), v.warning})
                             : verify_messages::fill(verify_messages::warning, {v.warning}));
    if (given.json) {
        platform::write_message(stdout, json_line(v, article) + "\n");
        return plain_status(v);
    }
    if (given.inn) {
        if (!v.line.empty()) report::line(stderr, prefix, v.line);
        if (v.verdict == article_verdict::good) platform::write_message(stdout, escaped(v.user_id) + "\n");
        return inn_status(v);
    }
    if (v.line.empty()) return plain_status(v);
    // "ARTICLE: VERDICT" for several, "quillmar-verify: VERDICT" for one.
    report::line(stdout, several ? report::visible(article) : std::string(prefix), v.line);
    return plain_status(v);
}

// The verdicts on every article; the exit status they make, the worst of
// them. A failure stops the run before any article is judged.
result<int> verify_articles(const verify_arguments& given) {
    run_context run{given, {}, std::nullopt, std::nullopt, std::nullopt};
    // A directory for --export that is not the user's own is refused
    // before any article is judged.
    if (!given.export_dir.empty())
        if (const result<std::unique_ptr<platform::checked_directory>> dir = export_directory(given.export_dir); !dir)
            return dir.error();
    if (!given.hierarchies.empty()) {
        result<hierarchy_pins> pins = read_pins(given.hierarchies);
        if (!pins) return pins.error();
        run.pins = std::move(*pins);
    }
    const bool several = given.articles.size() > 1;
    int status = 0;
    for (std::size_t i = 0; i < given.articles.size(); ++i) {
        const std::string& name = given.articles[i];
        const std::string export_dir =
            given.export_dir.empty() || !several
                ? given.export_dir
                : platform::path_name(platform::file_path(given.export_dir) / std::to_string(i + 1));
        const article_verdict v = judge(name, run, export_dir);
        status = std::max(status, report_verdict(v, name, several, given));
    }
    return status;
}

// The run, once its process is prepared and the standard options answered.
int run(const std::vector<std::string>& args) {
    const read_arguments read = parse_verify_arguments(args);
    if (!read.given) {
        report::usage_error(prefix, read.fault, usage);
        return read.inn ? 255 : report::usage_status;
    }
    const result<int> verified = verify_articles(*read.given);
    if (!verified) {
        report::line(stderr, prefix, verified.error().line);
        return failure_status(*read.given);
    }
    return *verified;
}

}  // namespace

int main(int argc, char** argv) {
    // Running out of memory is no verdict, for INN either.
    return program_main(argc, argv, {prefix, prefix, std::string(usage) + help}, run, [](const std::vector<std::string>& args) {
        return std::find(args.begin(), args.end(), "--inn") != args.end() ? 255 : 1;
    });
}
