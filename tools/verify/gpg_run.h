// How quillmar-verify has GnuPG check signatures: the keys it lets GnuPG
// use, prepared once for every article of a run; the check of one rebuilt
// signature; the user ids of the keys. Every start of gpg or gpgv goes
// through one function (start_gnupg in gpg_run.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/temporary.h"
#include "verify/gpg_status.h"
#include "verify/openpgp_packets.h"
#include "verify/signed_article.h"

namespace quillmar::verify {

struct verify_arguments;

// A temporary directory of the run's own, made when first needed: for an
// armored keyring taken out of its armor, the home gpg is given for a
// keyring file, and the files gpg checks where no pipe can take them.
class scratch_space {
public:
    // The directory, or nullptr when none could be made.
    const platform::temporary_directory* directory();

private:
    std::optional<platform::temporary_directory> made_;
};

// gpg's arguments for the keys the command line names, and how a message
// names them ("the keyring K", "the GnuPG home D").
struct gpg_keys {
    std::vector<std::string> home; // --homedir and what goes with it; for a keyring file, made when gpg needs it
    std::string named;
    std::string keyring; // the keyring file gpg and gpgv read; empty for a home
    std::string keys;    // what that file held when it was checked
    // gpgv's arguments for the same keys, for a keyring file: gpgv checks a
    // signature as gpg does, with less to start (no agent, no trust
    // database), but reads a home's keys otherwise than gpg and cannot list
    // user ids. Empty for a home, which gpg checks with.
    std::vector<std::string> gpgv;
};

// The keys of --keyring (an armored key file taken out of its armor in
// `scratch`: no home of the user's is needed), of --homedir, or of the
// default home (GNUPGHOME, else ~/.gnupg), which must exist and pass
// check_gnupg_home.
result<gpg_keys> prepare_keys(const verify_arguments& given, scratch_space& scratch);

// The signed text as gpg is given it: `check`'s text with every line end
// as a line feed, written as a text file (CR LF on Windows). A text
// signature covers every line end as CR LF, so the verdict is the same for
// an article with either line ends.
std::string text_for_gpg(const server_check& check);

// Has gpgv (for a keyring file, where it can be started) or gpg check
// `check`'s signature against its text. gpgv reads both through pipes
// where the platform has them; gpg, and gpgv elsewhere, read files written
// into `scratch`. With `show_output`, their messages go to standard error
// whatever the verdict; otherwise only when no signature was checked.
result<gpg_verdict> check_signature(const server_check& check, gpg_keys& keys, scratch_space& scratch,
                                    bool show_output);

// The user ids of each primary key (see user_id_listing): for a keyring
// file, read from its packets where they can be (keyring_user_ids); listed
// by gpg otherwise.
result<user_id_listing> list_user_ids(gpg_keys& keys, scratch_space& scratch);

// Reads gpg's listing of keys with colons (--with-colons --fixed-list-mode).
user_id_listing read_key_listing(std::string_view listing);

}  // namespace quillmar::verify
