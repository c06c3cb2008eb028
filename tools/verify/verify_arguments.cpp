#include "verify/verify_arguments.h"

#include <algorithm>

#include "common/command_line.h"
#include "verify/verify_messages.h"

namespace quillmar::verify {

namespace {

// INN hands its verifier "-findid=TEXT" and "-test"; they are the long
// options of those names.
std::vector<std::string> with_inn_spellings(std::vector<std::string> args) {
    for (std::string& arg : args) {
        // What follows "--" is an operand, so an article named "-test" there keeps its name.
        if (arg == "--") break;
        // "-findid" has 7 characters, so arg[7] is read only when there is more. "-findid=TEXT"
        // gains a dash; "-findidx" is left for the parser to judge.
        if (arg == "-test" || (arg.starts_with("-findid") && (arg.size() == 7 || arg[7] == '=')))
            arg = "-" + arg;
    }
    return args;
}

// What is wrong with options that each read well, or nothing.
std::string conflict(const command_line::parsed& line, const command_line::syntax& rules, const verify_arguments& read) {
    if (const std::optional<std::string> empty = command_line::first_empty_value(line.args, rules))
        return verify_messages::fill(verify_messages::value_empty, {*empty});
    if (!read.homedir.empty() && !read.keyring.empty()) return std::string(verify_messages::homedir_and_keyring);
    if (read.inn && read.json) return std::string(verify_messages::inn_and_json);
    if (!read.inn && read.findid) return std::string(verify_messages::findid_with_inn);
    if (!read.inn && read.test) return std::string(verify_messages::test_with_inn);
    if (read.inn && read.articles.size() > 1) return std::string(verify_messages::inn_one_article);
    if (std::count(read.articles.begin(), read.articles.end(), "-") > 1)
        return std::string(verify_messages::standard_input_twice);
    if (std::count(read.articles.begin(), read.articles.end(), "") > 0) return std::string(verify_messages::empty_article_name);
    return {};
}

}  // namespace

read_arguments parse_verify_arguments(const std::vector<std::string>& args) {
    static const command_line::syntax rules{
        .options = {{"--homedir"}, {"--keyring"}, {"--hierarchies"}, {"--export"}, {"--findid"},
                    {.name = "--inn", .takes_value = false}, {.name = "--test", .takes_value = false},
                    {.name = "--json", .takes_value = false}},
        .value_after_equals = true,
        .double_dash_ends_options = true};
    const std::vector<std::string> spelled = with_inn_spellings(args);
    const command_line::parsed line = command_line::parse(spelled, rules);
    const command_line::arguments& o = line.args;
    read_arguments result;
    const auto options_end = std::find(spelled.begin(), spelled.end(), "--"); // an article may be named --inn
    result.inn = std::find(spelled.begin(), options_end, "--inn") != options_end;
    if (line.fault) {
        result.fault = command_line::misuse_words(*line.fault);
        return result;
    }
    verify_arguments read;
    read.homedir = o.value_of("--homedir").value_or("");
    read.keyring = o.value_of("--keyring").value_or("");
    read.hierarchies = o.value_of("--hierarchies").value_or("");
    read.export_dir = o.value_of("--export").value_or("");
    read.findid = o.value_of("--findid");
    read.inn = o.value_of("--inn").has_value();
    read.test = o.value_of("--test").has_value();
    read.json = o.value_of("--json").has_value();
    read.articles = o.operands.empty() ? std::vector<std::string>{"-"} : o.operands;
    result.fault = conflict(line, rules, read);
    if (result.fault.empty()) result.given = std::move(read);
    return result;
}

}  // namespace quillmar::verify
