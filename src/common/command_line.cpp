#include "common/command_line.h"

#include "common/messages.h"

#include <algorithm>

namespace quillmar::command_line {

standard_option standard_option_of(const std::vector<std::string>& args) {
    // Help and version count only as the sole argument; beside any other argument they are left to
    // parse.
    if (args.size() != 1) return standard_option::none;
    if (args[0] == "-h" || args[0] == "--help") return standard_option::help;
    if (args[0] == "--version") return standard_option::version;
    return standard_option::none;
}

std::string misuse_words(const misuse& m) {
    namespace words = messages::options;
    switch (m.what) {
    case misuse::unknown_option: return messages::fill(words::unknown_option, {m.option});
    case misuse::missing_value: return messages::fill(words::missing_value, {m.option});
    case misuse::given_twice: return messages::fill(words::given_twice, {m.option});
    case misuse::value_not_taken: return messages::fill(words::value_not_taken, {m.option});
    }
    return {};
}

std::optional<std::string> arguments::value_of(std::string_view name) const {
    for (const given_option& given : options)
        if (given.name == name) return given.value;
    return std::nullopt;
}

std::vector<std::string> arguments::values_of(std::string_view name) const {
    std::vector<std::string> values;
    for (const given_option& given : options)
        if (given.name == name) values.push_back(given.value);
    return values;
}

namespace {

bool is_option(std::string_view arg, const syntax& rules) {
    // A lone "-" is an operand. With long_options_only, so is "-x".
    return arg.starts_with(rules.long_options_only ? "--" : "-") && arg != "-";
}

const option* option_named(std::string_view name, const syntax& rules) {
    auto found = std::find_if(rules.options.begin(), rules.options.end(),
                              [&](const option& o) { return o.name == name; });
    return found == rules.options.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> first_empty_value(const arguments& given, const syntax& rules) {
    for (const given_option& o : given.options)
        if (const option* rule = option_named(o.name, rules); o.value.empty() && rule && rule->takes_value)
            return o.name;
    return std::nullopt;
}

parsed parse(const std::vector<std::string>& args, const syntax& rules) {
    parsed result;
    arguments& read = result.args;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (options_ended || !is_option(name, rules)) {
            read.operands.push_back(name);
            continue;
        }
        if (name == "--" && rules.double_dash_ends_options) {
            options_ended = true;
            continue;
        }
        std::optional<std::string> value;
        // Only the first '=' splits: "--key=a=b" gives the name "--key" and the value "a=b".
        // "--key=" gives an empty value, which still counts as given, so the next argument is not
        // taken.
        if (const std::size_t equals = name.find('=');
            rules.value_after_equals && name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const option* known = option_named(name, rules);
        if (!known) {
            result.fault = misuse{misuse::unknown_option, name};
            return result;
        }
        if (!known->takes_value && value) {
            result.fault = misuse{misuse::value_not_taken, name};
            return result;
        }
        if (known->takes_value && !value) {
            if (i + 1 == args.size()) {
                result.fault = misuse{misuse::missing_value, name};
                return result;
            }
            // The next argument is taken as the value whatever it looks like, even if it begins
            // with a dash, and the loop then passes over it.
            value = args[++i];
        }
        // This must come before the option is stored, or it would find itself. Options without a
        // value are caught too, as they are stored with an empty string.
        if (!known->repeatable && read.value_of(name)) {
            result.fault = misuse{misuse::given_twice, name};
            return result;
        }
        read.options.push_back({name, value.value_or("")});
    }
    return result;
}

}  // namespace quillmar::command_line
