#!/bin/sh
# server-keyring.sh KEYS KEYRING
#
# Makes KEYRING, the keyring a news server checks control messages with,
# from the public keys the hierarchies publish: every file KEYS/*.asc (one
# armored key file a hierarchy, as `gpg --armor --export` writes it). KEYRING
# is a plain OpenPGP keyring, the transferable public keys one after the
# other as `gpg --export` writes them (here `gpg --dearmor` of each file),
# which quillmar-verify, gpgv and sqv all read. gpg runs in a throwaway home
# of its own, removed at the end: no GnuPG home of the account that runs this is made or read, and no agent is
# started. KEYRING is replaced whole, by a rename, and only when every key
# was read; then each key's fingerprint is listed, to be checked against the
# hierarchy's own documentation.
#
# To replace a hierarchy's key, put its new file in place of the old one in
# KEYS; to remove it, delete its file; then run this again.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: server-keyring.sh KEYS KEYRING" >&2
    exit 2
fi
keys=$1
keyring=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/server-keyring.XXXXXX")
new="$keyring.new"
trap 'rm -rf "$home"; rm -f "$new"' EXIT
trap 'exit 1' HUP INT TERM
found=false
: >"$new"
chmod 644 "$new"
for file in "$keys"/*.asc; do
    [ -f "$file" ] || continue
    found=true
    if ! gpg --homedir "$home" --batch --quiet --no-autostart --dearmor <"$file" >"$home/key"; then
        echo "server-keyring.sh: $file is not an armored key file" >&2
        exit 1
    fi
    # Public keys, and nothing else: a secret key is never put where a
    # server reads it.
    listing=$(gpg --homedir "$home" --batch --quiet --no-autostart --show-keys --with-colons "$home/key") || listing=
    if ! printf '%s\n' "$listing" | grep -q '^pub:' || printf '%s\n' "$listing" | grep -q '^sec:'; then
        echo "server-keyring.sh: $file holds no public key, or a secret one" >&2
        exit 1
    fi
    cat "$home/key" >>"$new"
done
if ! $found; then
    echo "server-keyring.sh: no .asc file in $keys" >&2
    exit 1
fi
mv -f "$new" "$keyring"
gpg --homedir "$home" --batch --quiet --no-autostart --show-keys --with-fingerprint "$keyring"
