// The command-line readers over any arguments: the shared reader with each
// kind of syntax, and quillmar-control's, quillmar-verify's, quillmar-post's
// and quillmar-gpg's readers. What a reader accepts keeps the rules it states;
// what it refuses, it says (the report escapes what it quotes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "common/command_line.h"
#include "control/control_arguments.h"
#include "gpg_adapter/sign_command.h"
#include "post/post_arguments.h"
#include "verify/verify_arguments.h"

namespace {

using namespace quillmar;

bool said(std::string_view text) { return !text.empty(); }

// The shared reader: the options it gives back are the syntax's, each at
// most once unless repeatable, and the operands are arguments, in order;
// after "--", where it ends the options (and is no option's value), every
// argument is an operand.
void check_parse(const std::vector<std::string>& args, const command_line::syntax& rules) {
    const command_line::parsed line = command_line::parse(args, rules);
    if (line.fault) FUZZ_CHECK(said(command_line::misuse_words(*line.fault)));
    for (const command_line::given_option& given : line.args.options) {
        const auto rule = std::find_if(rules.options.begin(), rules.options.end(),
                                       [&](const command_line::option& o) { return o.name == given.name; });
        FUZZ_CHECK(rule != rules.options.end());
        FUZZ_CHECK(rule->repeatable || line.args.values_of(given.name).size() == 1);
        FUZZ_CHECK(rule->takes_value || given.value.empty());
    }
    std::size_t next = 0;
    for (const std::string& operand : line.args.operands) {
        while (next < args.size() && args[next] != operand) ++next;
        FUZZ_CHECK(next < args.size());
        ++next;
    }
    if (line.fault || !rules.double_dash_ends_options) return;
    for (const command_line::given_option& given : line.args.options)
        if (given.value == "--") return; // the first "--" may be a value
    const auto dashes = std::find(args.begin(), args.end(), "--");
    if (dashes == args.end()) return;
    const std::vector<std::string> after(dashes + 1, args.end());
    FUZZ_CHECK(line.args.operands.size() >= after.size());
    FUZZ_CHECK(std::equal(after.rbegin(), after.rend(), line.args.operands.rbegin()));
}

}  // namespace

// The input: the arguments, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty() && args.size() < 64) {
        const std::size_t nul = std::min(text.find('\0'), text.size());
        args.emplace_back(text.substr(0, nul));
        text.remove_prefix(std::min(nul + 1, text.size()));
    }

    (void)command_line::standard_option_of(args);
    check_parse(args, {.options = {{"--from"}, {"--newsgroups"}, {"-o"}, {.name = "--scope", .repeatable = true}},
                       .value_after_equals = true,
                       .double_dash_ends_options = true});
    check_parse(args, {.options = {{"-u"}, {"-sa"}, {.name = "+x", .takes_value = false}}});
    check_parse(args, {.options = {{"--fetch", false}, {"--timeout"}}, .long_options_only = true});

    // quillmar-control's orders: an accepted one has its sender, and only a
    // newgroup is moderated.
    for (const char* verb : {"newgroup", "rmgroup", "checkgroups"}) {
        const result<control::compose_order> order = control::read_compose_order(verb, args);
        if (!order) {
            FUZZ_CHECK(said(order.error().line));
        } else {
            FUZZ_CHECK(!order->r.address.empty() && order->r.verb == verb);
            FUZZ_CHECK(!order->r.moderated || order->r.verb == "newgroup");
        }
    }
    const result<control::changes_order> changes = control::read_changes_order(args);
    if (!changes) FUZZ_CHECK(said(changes.error().line));
    else FUZZ_CHECK(!changes->shared.address.empty());
    const result<control::check_order> check = control::read_check_order(args, {});
    if (!check) FUZZ_CHECK(said(check.error().line));
    else FUZZ_CHECK(!check->files.empty());

    const verify::read_arguments read = verify::parse_verify_arguments(args);
    const auto options_end = std::find(args.begin(), args.end(), "--");
    if (!read.given) {
        FUZZ_CHECK(said(read.fault));
        // Exits as INN wants only for an --inn before the operands begin.
        if (read.inn) FUZZ_CHECK(std::find(args.begin(), options_end, "--inn") != options_end);
    } else {
        const verify::verify_arguments& v = *read.given;
        FUZZ_CHECK(v.homedir.empty() || v.keyring.empty());
        FUZZ_CHECK(v.inn || (!v.findid && !v.test));
        FUZZ_CHECK(!v.inn || (!v.json && v.articles.size() == 1));
        FUZZ_CHECK(!v.articles.empty() && std::count(v.articles.begin(), v.articles.end(), "-") <= 1);
        if (v.inn) FUZZ_CHECK(std::find(args.begin(), options_end, "--inn") != options_end);
    }

    const result<post::post_arguments> post = post::parse_post_arguments(args, "news.example.org");
    if (!post) {
        FUZZ_CHECK(said(post.error().line));
    } else {
        FUZZ_CHECK(!post->server.host.empty() && !post->server.port.empty());
        FUZZ_CHECK(post->timeout_seconds > 0);
        FUZZ_CHECK(!post->articles.empty());
    }
    if (!args.empty()) (void)post::read_server_address(args[0], "563");

    const result<gpg_adapter::sign_request> sign = gpg_adapter::parse_sign_arguments(args);
    if (!sign) FUZZ_CHECK(said(sign.error().line));
    return 0;
}
