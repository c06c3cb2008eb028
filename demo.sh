#!/usr/bin/env bash
# Builds quillmar, makes a throwaway GnuPG home with a demo key, writes a
# newgroup article with quillmar-control and checks it, signs it with
# quillmar and quillmar-gpg, prints the signed article, then checks it as a
# news server would: quillmar-verify with a
# keyring of the demo key alone, and gpgv and sqv (where installed) with the
# detached signature and the signed text that quillmar-verify rebuilt from
# the article and exported (--export). The demo
# home with the secret key is removed again; the public key, the articles and
# the rebuilt files stay in build-demo/demo/, so that the checks can be run
# again. Your own keyring is never touched.
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
# quillmar signs only what no other user may change: the demo's files are
# made writable by this user alone, whatever umask the shell has.
umask 022

for tool in cmake c++ make gpg gpgconf gpgv; do
    if ! command -v "$tool" >/dev/null; then
        echo "demo.sh: $tool is missing; on Debian: sudo apt-get update && sudo apt-get install -y cmake g++ make nlohmann-json3-dev libssl-dev gnupg" >&2
        exit 1
    fi
done
# quillmar-post, built with the others, needs OpenSSL's headers.
if [ ! -f /usr/include/openssl/ssl.h ]; then
    echo "demo.sh: OpenSSL's headers are missing; on Debian: sudo apt-get update && sudo apt-get install -y libssl-dev" >&2
    exit 1
fi

# The build's percentage as cmake says it: on a terminal on one line, else
# a line for each tenth; its whole output stays in build-demo/build.log.
progress() {
    local line percent last=-1
    while IFS= read -r line; do
        case $line in
        "["*"%]"*)
            percent=${line%%%]*}
            percent=${percent#[}
            percent=$((10#${percent// /}))
            if [ -t 1 ] && [ "$percent" -ne "$last" ]; then
                printf '\r    %3d%% built' "$percent"
                last=$percent
            elif [ ! -t 1 ] && [ $((percent / 10)) -ne $((last / 10)) ]; then
                printf '    %3d%% built\n' "$percent"
                last=$percent
            fi
            ;;
        esac
    done
    if [ -t 1 ]; then printf '\n'; fi
}

jobs=$(nproc 2>/dev/null || echo 2)
echo "== building quillmar in build-demo/ with $jobs jobs: a first build takes about 70 seconds"
echo "   of one processor's time on a current machine, shared among the jobs (some 20 seconds"
echo "   with 6); a later one takes seconds"
mkdir -p build-demo
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_TESTS=OFF >build-demo/build.log 2>&1 ||
    { cat build-demo/build.log >&2; echo "demo.sh: cmake could not configure the build (above)" >&2; exit 1; }
started=$SECONDS
if ! cmake --build build-demo -j"$jobs" 2>&1 | tee -a build-demo/build.log | progress; then
    echo "demo.sh: the build failed; cmake's output is in build-demo/build.log" >&2
    exit 1
fi
echo "    built in $((SECONDS - started)) seconds"

# GnuPG's agent keeps its socket in the home, and socket paths are short:
# hence a home under /tmp for the secret key, and not one in build-demo/.
tmp=$(mktemp -d /tmp/qm.XXXXXX)
export GNUPGHOME="$tmp/gnupg"
cleanup() {
    gpgconf --kill gpg-agent 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME"
demo=build-demo/demo
rm -rf "$demo"
mkdir -m 700 "$demo"
# The signer and its directory, as an earlier build under another umask
# may have left them.
chmod go-w build-demo/tools build-demo/tools/quillmar-gpg

sender=control@larkspur.test
echo "== making a demo key for $sender (no pass phrase, in $GNUPGHOME)"
gpg --batch --quiet --passphrase '' \
    --quick-gen-key "Larkspur Hierarchy Administrator <$sender>" ed25519 sign never 2>/dev/null
# The public key as a hierarchy publishes it, and as a keyring for gpgv and sqv.
gpg --armor --export "$sender" >"$demo/larkspur.asc"
gpg --export "$sender" >"$demo/larkspur.gpg"

# quillmar finds quillmar-gpg on PATH, so the settings need no path of the
# build, which could hold a space.
export PATH="$here/build-demo/tools:$PATH"
cat >"$demo/quillmar.ini" <<INI
# the signer, and the user id of its key: one word
pgp_path quillmar-gpg
sender   $sender
INI

# The article: From, Sender and Approved are the sender of quillmar.ini;
# Date and Message-ID are made new.
echo "== quillmar-control newgroup larkspur.gardens.alpine --description ... -o newgroup.article"
(cd "$demo" && quillmar-control newgroup larkspur.gardens.alpine \
    --description 'Alpine plants and rock gardens.' -o newgroup.article)
echo "== quillmar-control check newgroup.article (no output: nothing to mend)"
(cd "$demo" && quillmar-control check newgroup.article)

echo "== quillmar newgroup.article newgroup.signed"
(cd "$demo" && "$here/build-demo/quillmar" newgroup.article newgroup.signed)
echo
cat "$demo/newgroup.signed"
echo

# What a news server does with the signed article alone: quillmar-verify
# rebuilds the detached signature and the signed text from it, and --export
# keeps the two files it gives gpg, for gpgv and sqv to check on their own.
verify="build-demo/tools/quillmar-verify --keyring $demo/larkspur.asc --export $demo/rebuilt $demo/newgroup.signed"
gpgv="gpgv --keyring $demo/larkspur.gpg $demo/rebuilt/signature.asc $demo/rebuilt/signed-text"
sqv="sqv --keyring $demo/larkspur.gpg $demo/rebuilt/signature.asc $demo/rebuilt/signed-text"
verdict() { # runs the command, shows what it says and what its exit status means
    local out status=0
    out=$($1 2>&1) || status=$?
    if [ -n "$out" ]; then printf '%s\n' "$out" | sed 's/^/    /'; fi
    if [ "$status" -eq 0 ]; then echo "    => accepted"; else echo "    => rejected (exit status $status)"; fi
}

echo "== what a news server concludes, with only the public key"
echo "-- $verify"
verdict "$verify"
echo "-- $gpgv"
verdict "$gpgv"
if command -v sqv >/dev/null; then
    echo "-- $sqv"
    verdict "$sqv"
else
    echo "-- sqv (Sequoia's verifier) is not installed; on Debian: sudo apt-get install -y sqv"
fi

echo
echo "== to check again later, from $here:"
echo "    $verify"
echo "    $gpgv"
echo "    $sqv"
echo "The secret demo key is gone; $demo/ keeps the public key (larkspur.asc, larkspur.gpg),"
echo "the article, the signed article and, in rebuilt/, the signature and the text rebuilt from it."
