#include "platform/dacl_rule.h"

namespace quillmar::platform::dacl {

namespace {

// The rights that let an account change a file, or add, rename or delete
// entries in a directory: what the entry itself may grant nobody else.
constexpr std::uint32_t write_rights =
    write_data | append_data | delete_child | delete_entry | write_dac | write_owner | generic_write | generic_all;

constexpr const char* own_folder = "use a folder of your own under %USERPROFILE%";

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

fault take_away(bool in_parent, const std::string& name, const std::string& problem, const account& who) {
    return {in_parent, problem + who.name,
            std::string(own_folder) + ", or take the right away: icacls " + quoted(name) +
                " /inheritance:d /remove:g *" + who.sid};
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
        return fault{false, "is owned by " + security.owner->name + ", not by this user or an administrator",
                     own_folder, true};
    if (!security.dacl) return fault{false, "may be written by everyone: it has no access list", own_folder};

    if (rule) {
        if (const grant* g = untrusted_grant(security, write_rights))
            return take_away(false, entry.name, "may be written by ", g->who);
        if (*rule == entry_rule::password_file)
            for (const grant& g : *security.dacl)
                if (!g.who.may_read_secrets && g.rights != 0)
                    return take_away(false, entry.name, "holds a password and may be read by ", g.who);
    } else {
        if (const grant* g = untrusted_grant(security, write_dac | write_owner))
            return take_away(false, entry.name, "may have its permissions or owner changed by ", g->who);
        if (!entry.volume_root)
            if (const grant* g = untrusted_grant(security, delete_entry))
                return take_away(false, entry.name, "may be renamed or deleted by ", g->who);
    }

    if (entry.volume_root || !entry.parent) return std::nullopt;
    if (!entry.parent->dacl)
        return fault{true, "may be written by everyone: it has no access list", own_folder};
    if (const grant* g = untrusted_grant(*entry.parent, delete_child))
        return take_away(true, entry.parent_name, "lets what is in it be renamed or deleted by ", g->who);
    return std::nullopt;
}

}  // namespace quillmar::platform::dacl
