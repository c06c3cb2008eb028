/*
 * Answers both questions from text alone, without running gpg: the form of the user id before
 * signing, the status lines after it.
 */
#include "gpg_adapter/key_choice.h"

#include "common/lines.h"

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
    constexpr std::string_view head = "[GNUPG:] SIG_CREATED ";
    std::size_t pos = 0;
    // The line end stays on until the next statement, so a blank line does not end the loop early.
    for (std::string_view line; !(line = next_line(status_lines, pos)).empty();) {
        line = without_line_end(line);
        if (!line.starts_with(head)) continue;
        line.remove_prefix(head.size());
        const std::size_t type_end = line.find(' ');
        if (type_end == std::string_view::npos) return false;
        // From "D 17 8 01", rest is "17 8 01" and algorithm "17".
        const std::string_view rest = line.substr(type_end + 1);
        const std::string_view algorithm = rest.substr(0, rest.find(' '));
        // The first SIG_CREATED line decides; comparing the whole field keeps "170" from passing
        // as 17.
        return algorithm == "1" || algorithm == "2" || algorithm == "3" || algorithm == "17";
    }
    return false;
}

}  // namespace quillmar::gpg_adapter
