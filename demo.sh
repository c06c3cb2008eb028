#!/usr/bin/env bash
# Builds quillmar, makes a throwaway GnuPG home with a demo key, signs
# examples/newgroup.article with quillmar and quillmar-gpg, prints the signed
# article and checks it with quillmar-verify. Everything but the build
# (build-demo/) is removed again; your own keyring is never touched.
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)

for tool in cmake c++ make gpg gpgconf; do
    if ! command -v "$tool" >/dev/null; then
        echo "demo.sh: $tool is missing; on Debian: sudo apt-get update && sudo apt-get install -y cmake g++ make gnupg" >&2
        exit 1
    fi
done

echo "== building quillmar (build-demo/)"
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc 2>/dev/null || echo 2)" >/dev/null

# GnuPG's agent keeps its socket in the home, and socket paths are short:
# hence /tmp and not $TMPDIR.
tmp=$(mktemp -d /tmp/qm.XXXXXX)
export GNUPGHOME="$tmp/gnupg"
cleanup() {
    gpgconf --kill gpg-agent 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME" "$tmp/work"

sender=control@larkspur.test
echo "== making a demo key for $sender (no pass phrase, in $GNUPGHOME)"
gpg --batch --quiet --passphrase '' \
    --quick-gen-key "Larkspur Hierarchy Administrator <$sender>" ed25519 sign never 2>/dev/null
gpg --export "$sender" >"$tmp/larkspur.pub"

# quillmar finds quillmar-gpg on PATH, so the settings need no path of the
# build, which could hold a space.
export PATH="$here/build-demo/tools:$PATH"
cd "$tmp/work"
cat >quillmar.ini <<INI
# the signer, and the user id of its key: one word
pgp_path quillmar-gpg
sender   $sender
INI
cp "$here/examples/newgroup.article" .

echo "== quillmar newgroup.article newgroup.signed"
"$here/build-demo/quillmar" newgroup.article newgroup.signed
echo
cat newgroup.signed
echo
echo "== quillmar-verify --keyring larkspur.pub newgroup.signed"
"$here/build-demo/tools/quillmar-verify" --keyring "$tmp/larkspur.pub" newgroup.signed
