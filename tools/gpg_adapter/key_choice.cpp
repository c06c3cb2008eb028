#include "gpg_adapter/key_choice.h"

#include "gnupg/status_line.h"

namespace quillmar::gpg_adapter {

std::string_view key_digits(std::string_view user_id) {
    std::string_view digits = user_id;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    // One byte that is not a hex digit empties the whole result, so callers can judge by its size
    // alone.
    return digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos ? digits
                                                                                         : std::string_view{};
}

bool names_one_key(std::string_view gpg_user_id) {
    const std::size_t digits = key_digits(gpg_user_id).size();
    return digits == 40 || digits == 64;
}

bool signed_with_rsa_or_dsa(std::string_view status_lines) {
    // "[GNUPG:] SIG_CREATED TYPE PUBKEY-ALGO HASH-ALGO CLASS TIME FPR"; the
    // algorithms are OpenPGP's numbers: 1 to 3 RSA, 17 DSA.
    for (const gnupg::status_line& line : gnupg::status_lines_of(status_lines)) {
        if (line.keyword != "SIG_CREATED") continue;
        const std::vector<std::string_view> args = gnupg::status_arguments(line.args);
        if (args.size() < 2) return false;
        const std::string_view algorithm = args[1];
        return algorithm == "1" || algorithm == "2" || algorithm == "3" || algorithm == "17";
    }
    return false;
}

}  // namespace quillmar::gpg_adapter
