// quillmar-post: sends signed control articles (and other articles) to a
// news server over NNTP, after the checks news servers make and the
// verifier's good verdict on each signed one; with --fetch, fetches each
// back and checks that what was signed came back unchanged.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/program.h"
#include "common/report.h"
#include "common/result.h"
#include "common/shown_text.h"
#include "common/text_file.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"
#include "post/before_sending.h"
#include "post/intact.h"
#include "post/keep.h"
#include "post/netrc.h"
#include "post/nntp_session.h"
#include "post/post_arguments.h"
#include "post/post_messages.h"
#include "trust/path_refusal.h"

namespace {

using namespace quillmar;
using namespace quillmar::post;
using namespace quillmar::post_messages;

constexpr std::string_view prefix = "quillmar-post";

constexpr const char* usage =
    "usage: quillmar-post [--server SERVER] [--starttls | --plain] [--cacert FILE]\n"
    "                     [--user NAME] [--netrc FILE | --netrc none] [--keyring FILE]\n"
    "                     [--fetch [--keep DIR]] [--timeout SECONDS] [--in-order]\n"
    "                     ARTICLE...\n";

// The help text, after the usage.
constexpr const char* help =
    "       quillmar-post -h | --help | --version\n"
    "Posts each ARTICLE to a news server over NNTP, after the checks of\n"
    "quillmar-control check and, for a signed one, quillmar-verify's good verdict.\n"
    "Prints one line per article on standard output, beginning with its name.\n"
    "Exit status 0 when every article was posted, 1 when one was not, 2 for a\n"
    "usage error.\n"
    "  --server SERVER  HOST, HOST:PORT or [IPv6]:PORT; else $NNTPSERVER\n"
    "  --starttls       STARTTLS on port 119 instead of TLS on port 563\n"
    "  --plain          no TLS, port 119 (no password is ever sent so)\n"
    "  --cacert FILE    trust the CA certificates of FILE as well\n"
    "  --user NAME      the login of the netrc file to use for the server\n"
    "  --netrc FILE     read the password from FILE (default ~/.netrc);\n"
    "                   --netrc none: no login\n"
    "  --keyring FILE   verify with the keys of FILE, not your GnuPG home's\n"
    "  --fetch          fetch each article back and check it came back intact\n"
    "  --keep DIR       keep each copy fetched back in DIR, named as the article\n"
    "  --timeout SECONDS  wait this long at most for the server (default 60)\n"
    "  --in-order       stop at the first article not posted; one the server\n"
    "                   has already (STAT) counts as posted and is not sent\n"
    "  -h, --help       print this text\n"
    "  --version        print the version\n"
    "See quillmar-post(1).\n";

// One article and what became of it.
struct article {
    std::string name;
    std::string text;
    std::string message_id;
    std::optional<std::string> outcome; // the line on standard output, once known
    std::string reply;                   // the server's reply to the post, once posted
    bool delivered = false;              // posted (and, with --fetch, came back intact)
    bool already = false;                // --in-order: the server had it, and it was not sent again
};

// The line of `a`, posted (or, already posted, found on the server) and,
// with --fetch, fetched back: `posted` or `already` filled with the reply and
// `more`.
std::string posted_line(const article& a, std::string_view posted, std::string_view already,
                        std::string_view more = {}) {
    return fill(a.already ? already : posted, {escaped(a.reply), more});
}

std::string not_sent(std::string_view why) { return fill(output::not_sent, {why}); }

// --in-order: the articles after `stopped` that nothing has stopped yet are
// not sent.
void hold_back_after(std::vector<article>& articles, const article& stopped) {
    for (auto a = articles.begin() + (&stopped - articles.data()) + 1; a != articles.end(); ++a)
        if (!a->outcome) a->outcome = fill(output::held_back, {report::visible(stopped.name)});
}

// --in-order: whether the server has `a` already; a failure when the
// connection failed. Asked only of an article whose Message-ID can be.
result<bool> already_there(nntp_session& session, article& a) {
    if (a.message_id.empty() || a.message_id.find_first_of(" \t\r\n") != std::string::npos) return false;
    const result<std::optional<std::string>> found = session.stat(a.message_id);
    if (!found) return found.error();
    if (!*found) return false;
    a.reply = **found;
    a.already = true;
    return true;
}

void note(const std::string& text) { report::line(stderr, prefix, text); }

void fail_all(std::vector<article>& articles, const failure& why) {
    if (!why.cause.empty()) note(why.cause);
    for (article& a : articles)
        if (!a.outcome) a.outcome = not_sent(why.line);
}

// The credentials for the server, from the netrc file when it has an entry
// for the host; a failure ends the run before anything is sent.
result<std::optional<credentials>> server_credentials(const post_arguments& given) {
    if (given.netrc == "none") return std::optional<credentials>();
    const std::string path = given.netrc.value_or(default_netrc_file());
    if (path.empty()) return std::optional<credentials>();
    std::error_code ec;
    if (!given.netrc && !std::filesystem::exists(platform::file_path(path), ec)) return std::optional<credentials>();
    const netrc_file netrc = read_netrc_file(path);
    if (!netrc.read.ok())
        return failure{fill(cannot_read_netrc, {report::visible(path), report::file_failure(path, netrc.read.error)}),
                       {}};
    result<std::optional<credentials>> found = netrc_credentials(netrc.read.text, given.server.host, given.user);
    if (!found || !*found) {
        if (found && !given.user.empty())
            return failure{fill(netrc_no_entry, {report::visible(path), given.server.host}), {}};
        return found;
    }
    if (netrc.problem) return failure{*netrc.problem, {}};
    if (given.tls == tls_mode::plain)
        return failure{fill(netrc_without_tls, {given.server.host}), {}};
    return found;
}

// The CA certificates of --cacert, read through the descriptor the path
// check judged (a file of the user's or root's that nobody else may write,
// in directories nobody else may change): they decide which server is
// trusted with the password. Nothing when no file is given.
result<platform::ca_certificates> read_cacert(const std::string& path) {
    if (path.empty()) return platform::ca_certificates{};
    const std::string name = report::visible(path);
    const platform::checked_file opened = platform::open_checked(path, platform::entry_rule::own_file);
    file_text read = read_opened_file(opened.opened, opened.error);
    if (!read.ok())
        return failure{fill(messages::network::ca_file_unreadable, {name, report::file_failure(path, read.error)}), {}};
    if (opened.check.fault)
        return failure{in_one_sentence(path_refusal(fill(cacert_file, {name}), *opened.check.fault, {cacert_risk})), {}};
    return platform::ca_certificates{name, std::move(read.text)};
}

void post_all(std::vector<article>& articles, const session_settings& settings, bool in_order) {
    std::vector<article*> ready;
    for (article& a : articles)
        if (!a.outcome) ready.push_back(&a);
    if (ready.empty()) return;
    result<std::unique_ptr<nntp_session>> session = nntp_session::open(settings, true);
    if (!session) return fail_all(articles, session.error());
    for (article* a : ready) {
        if (a->outcome) continue; // held back after an article not posted
        if (in_order) {
            const result<bool> there = already_there(**session, *a);
            if (!there) return fail_all(articles, there.error());
            if (*there) continue;
        }
        const post_outcome posted = (*session)->post(a->text);
        if (!posted.cause.empty()) note(report::visible(a->name) + ": " + posted.cause);
        if (posted.what == post_outcome::lost) return fail_all(articles, {posted.reply, {}});
        if (posted.what == post_outcome::refused) {
            a->outcome = fill(output::refused, {escaped(posted.reply)});
            if (in_order) hold_back_after(articles, *a);
        } else
            a->reply = posted.reply;
    }
    (*session)->quit();
}

void fetch_all(std::vector<article>& articles, const session_settings& settings, const std::string& keyring,
               const std::string& keep, const platform::checked_directory* kept_in) {
    std::vector<article*> posted;
    for (article& a : articles)
        if (!a.outcome) posted.push_back(&a);
    if (posted.empty()) return;
    result<std::unique_ptr<nntp_session>> session = nntp_session::open(settings, false);
    for (article* a : posted) {
        const auto but = [&](std::string_view what) {
            return posted_line(*a, output::posted_but, output::already_posted_but, what);
        };
        if (!session) {
            a->outcome = but(fill(not_fetched_back, {session.error().line}));
            continue;
        }
        // The copy may be longer than what was sent (a server adds headers),
        // but not without end.
        const result<std::string> fetched = (*session)->fetch(a->message_id, 2 * a->text.size() + (1 << 20));
        if (!fetched) {
            a->outcome = but(fill(not_fetched_back, {fetched.error().line}));
            continue;
        }
        if (kept_in)
            if (const result<void> kept = keep_copy(*kept_in, keep, a->name, *fetched); !kept) {
                a->outcome = but(kept.error().line);
                continue;
            }
        const fetched_comparison compared = compare_fetched(a->text, *fetched);
        if (!compared.difference.empty()) {
            a->outcome = but(compared.difference);
            continue;
        }
        if (wants_verification(*fetched)) {
            const result<verifier_verdict> verdict = run_verifier(*fetched, keyring);
            if (!verdict || !verdict->good) {
                a->outcome = but(verdict ? fill(verifier_on_copy, {verdict->line}) : verdict.error().line);
                continue;
            }
        }
        if (compared.signature_unfolded)
            note(report::visible(a->name) + ": " + std::string(signature_unfolded));
        a->outcome = posted_line(*a, output::posted_intact, output::already_posted_intact);
        a->delivered = true;
    }
    if (session) (*session)->quit();
}

int post_articles(const post_arguments& given) {
    std::vector<article> articles;
    for (const std::string& name : given.articles) articles.push_back({name, {}, {}, {}, {}});

    const result<std::optional<credentials>> login = server_credentials(given);
    if (!login) fail_all(articles, login.error());
    result<platform::ca_certificates> cacert = read_cacert(given.cacert);
    if (!cacert) fail_all(articles, cacert.error());
    std::unique_ptr<platform::checked_directory> kept_in;
    if (!given.keep.empty()) {
        result<std::unique_ptr<platform::checked_directory>> keep = open_keep_directory(given.keep, given.articles);
        if (keep)
            kept_in = std::move(*keep);
        else
            fail_all(articles, keep.error());
    }
    for (article& a : articles) {
        if (a.outcome) continue;
        // Read as quillmar-control and quillmar-verify read an article: a
        // regular file, up to their limit; one named "-" is a file too, not
        // standard input.
        input_text read = read_input(a.name == "-" ? "./-" : a.name);
        if (!read.ok()) {
            a.outcome = not_sent(fill(cannot_read_article, {read.reason}));
            continue;
        }
        a.text = std::move(read.text);
        std::vector<std::string> warnings;
        // The name as every line shows it, control characters made visible.
        const std::string shown = report::visible(a.name);
        const result<void> checked = check_before_sending(shown, a.text, warnings);
        const result<std::optional<std::string>> verified =
            checked ? verify_before_sending(shown, a.text, given.keyring, warnings) : std::optional<std::string>();
        for (const std::string& w : warnings) note(w);
        if (!verified) {
            fail_all(articles, verified.error());
            break;
        }
        if (!checked || *verified) {
            a.outcome = not_sent(checked ? **verified : checked.error().line);
            continue;
        }
        a.message_id = message_id_of(a.text);
    }

    session_settings settings{given.server, given.tls, cacert ? std::move(*cacert) : platform::ca_certificates{},
                              login ? *login : std::nullopt,
                              std::chrono::seconds(given.timeout_seconds)};
    if (given.in_order)
        for (const article& a : articles)
            if (a.outcome) {
                hold_back_after(articles, a);
                break;
            }
    post_all(articles, settings, given.in_order);
    if (given.fetch) fetch_all(articles, settings, given.keyring, given.keep, kept_in.get());

    bool all_posted = true;
    for (article& a : articles) {
        if (!a.outcome) {
            a.outcome = posted_line(a, output::posted, output::already_posted);
            a.delivered = true;
        }
        all_posted = all_posted && a.delivered;
        report::line(stdout, report::visible(a.name), *a.outcome);
    }
    return all_posted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return program_main(argc, argv, {prefix, prefix, std::string(usage) + help}, [](const std::vector<std::string>& args) {
        const char* nntpserver = std::getenv("NNTPSERVER");
        const result<post_arguments> given = parse_post_arguments(args, nntpserver ? nntpserver : "");
        if (!given) return report::usage_error(prefix, given.error().line, usage);
        return post_articles(*given);
    });
}
