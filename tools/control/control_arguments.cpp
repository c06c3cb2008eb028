#include "control/control_arguments.h"

#include "common/command_line.h"
#include "control/control_messages.h"
#include "control/message_fields.h"
#include "settings/signer_settings.h"

namespace quillmar::control {

namespace {

// The options of a verb that composes an article.
command_line::syntax compose_syntax(const std::string& verb) {
    command_line::syntax rules{.options = {{"--from"}, {"--newsgroups"}, {"-o"}},
                               .value_after_equals = true,
                               .double_dash_ends_options = true};
    if (verb == "newgroup") rules.options.push_back({"--description"});
    if (verb == "checkgroups") rules.options.push_back({"--serial"});
    if (verb == "checkgroups" || verb == "changes") rules.options.push_back({.name = "--scope", .repeatable = true});
    if (verb == "changes") rules.options.push_back({.name = "--dry-run", .takes_value = false});
    return rules;
}

// What is wrong with the options of `verb`, for its usage error.
failure misuse_of(const command_line::misuse& m, const std::string& verb) {
    if (m.what == command_line::misuse::unknown_option)
        return failure{control_messages::fill(control_messages::unknown_option_for, {m.option, verb})};
    return failure{command_line::misuse_words(m)};
}

failure said(std::string_view message) { return failure{std::string(message)}; }

// From, Sender and Approved into `r`: `from`, or the sender in quillmar.ini.
result<void> read_sender(const std::optional<std::string>& from, request& r) {
    if (from) {
        const std::optional<mailbox> given = read_mailbox(*from);
        if (!given) return said(control_messages::from_not_address);
        r.from = given->from;
        r.address = given->address;
        return {};
    }
    const std::optional<settings_store> settings = read_quillmar_settings().store;
    if (!settings) return said(control_messages::from_needed_no_settings);
    const std::optional<std::string_view> sender = settings_get(*settings, sender_slot);
    if (!sender) return said(control_messages::from_needed_no_sender);
    if (!is_dot_atom_address(*sender))
        return failure{control_messages::fill(control_messages::from_needed_sender_not_address, {*sender})};
    r.from = r.address = *sender;
    return {};
}

}  // namespace

result<compose_order> read_compose_order(const std::string& verb, const std::vector<std::string>& args) {
    const command_line::parsed line = command_line::parse(args, compose_syntax(verb));
    if (line.fault) return misuse_of(*line.fault, verb);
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
        return said(checkgroups           ? control_messages::checkgroups_takes_file
                    : verb == "newgroup" ? control_messages::newgroup_takes_group
                                         : control_messages::rmgroup_takes_group);
    if (positional.size() == 2 && positional[1] != "moderated")
        return failure{control_messages::fill(control_messages::moderated_after_group, {positional[1]})};
    r.moderated = positional.size() == 2;
    if (verb == "newgroup" && !description) return said(control_messages::newgroup_needs_description);
    if (checkgroups && !newsgroups) return said(control_messages::checkgroups_needs_newsgroups);

    if (result<void> sender = read_sender(from, r); !sender) return sender.error();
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

result<changes_order> read_changes_order(const std::vector<std::string>& args) {
    const command_line::parsed line = command_line::parse(args, compose_syntax("changes"));
    if (line.fault) return misuse_of(*line.fault, "changes");
    const command_line::arguments& o = line.args;
    if (o.operands.size() != 2) return said(control_messages::changes_takes_lists);
    const std::optional<std::string> newsgroups = o.value_of("--newsgroups");
    if (!newsgroups) return said(control_messages::changes_needs_newsgroups);
    changes_order order{o.operands[0], o.operands[1], {}, o.value_of("-o")};
    const bool dry_run = o.value_of("--dry-run").has_value();
    if (dry_run == order.dir.has_value()) return said(control_messages::changes_takes_output);
    if (result<void> sender = read_sender(o.value_of("--from"), order.shared); !sender) return sender.error();
    order.shared.newsgroups = *newsgroups;
    order.shared.scope = o.values_of("--scope");
    return order;
}

result<check_order> read_check_order(const std::vector<std::string>& args,
                                     std::chrono::system_clock::time_point clock_now) {
    const command_line::parsed line = command_line::parse(
        args, {.options = {{"--now"}}, .value_after_equals = true, .double_dash_ends_options = true});
    if (line.fault) return misuse_of(*line.fault, "check");
    check_order order{line.args.operands, clock_now};
    if (const std::optional<std::string> given = line.args.value_of("--now")) {
        const std::optional<std::chrono::sys_seconds> at = date_time(*given);
        if (!at) return said(control_messages::now_needs_date);
        order.now = *at;
    }
    if (order.files.empty()) return said(control_messages::check_needs_file);
    return order;
}

}  // namespace quillmar::control
