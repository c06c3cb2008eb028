#include "platform/dacl_rule.h"

namespace quillmar::platform::dacl {

namespace {

// The rights that let an account change a file, or add, rename or delete
// entries in a directory: what the entry itself may grant nobody else.
constexpr std::uint32_t write_rights =
    write_data | append_data | delete_child | delete_entry | write_dac | write_owner | generic_write | generic_all;

const entry_fix own_folder{fix_kind::own_folder};

// The fault of `who` holding a right it should not, with the fix that takes
// it away on `name`.
fault take_away(bool in_parent, const std::string& name, problem_kind kind, const account& who) {
    return {in_parent, {kind, {who.name}}, {fix_kind::take_right_away, {name, who.sid}}};
}

// The first grant of `security` to an untrusted account of any of `rights`.
const grant* untrusted_grant(const descriptor& security, std::uint32_t rights) {
    for (const grant& g : *security.dacl)
        if (!g.who.trusted && (g.rights & (rights | generic_all)) != 0) return &g;
    return nullptr;
}

}  // namespace

std::optional<fault> judge(const judged_entry& entry, std::optional<entry_rule> rule) {
    const descriptor& security = entry.security;
    // Only an unshared file may be anyone's; everything else on the way, and
    // every other entry, must be owned by this user or the system.
    const bool owner_counts = !rule || *rule != entry_rule::unshared_file;
    if (owner_counts && security.owner && !security.owner->trusted)
        return fault{false, {problem_kind::owned_by_another_account, {security.owner->name}}, own_folder, true};
    if (!security.dacl) return fault{false, {problem_kind::no_access_list}, own_folder};

    if (rule) {
        if (const grant* g = untrusted_grant(security, write_rights))
            return take_away(false, entry.name, problem_kind::written_by_account, g->who);
        if (*rule == entry_rule::password_file)
            for (const grant& g : *security.dacl)
                if (!g.who.may_read_secrets && g.rights != 0)
                    return take_away(false, entry.name, problem_kind::password_read_by, g.who);
    } else {
        if (const grant* g = untrusted_grant(security, write_dac | write_owner))
            return take_away(false, entry.name, problem_kind::permissions_changeable_by, g->who);
        if (!entry.volume_root)
            if (const grant* g = untrusted_grant(security, delete_entry))
                return take_away(false, entry.name, problem_kind::renamable_by, g->who);
    }

    if (entry.volume_root || !entry.parent) return std::nullopt;
    if (!entry.parent->dacl)
        return fault{true, {problem_kind::no_access_list}, own_folder};
    if (const grant* g = untrusted_grant(*entry.parent, delete_child))
        return take_away(true, entry.parent_name, problem_kind::contents_renamable_by, g->who);
    return std::nullopt;
}

}  // namespace quillmar::platform::dacl
