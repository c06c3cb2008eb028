#!/usr/bin/env bash
# The benchmark: what a run of quillmar costs against what no run can avoid.
# Builds in Release in build-bench/, makes its inputs in a temporary
# directory, runs the commands it compares in turns and prints one table of
# medians, peak memory and targets. See bench/README.md.
#
# Needs cmake, g++, make and libgtest-dev (as ./test.sh does); the GnuPG rows
# need gnupg and a build that has the quillmar-gpg adapter.
set -euo pipefail
cd "$(dirname "$0")/.."
# quillmar signs only in directories no other user may write.
umask 022
root=$PWD
build=$root/build-bench
jobs=$(nproc 2>/dev/null || echo 2)

# --- build -----------------------------------------------------------------
mkdir -p "$build"
log=$build/bench-build.log
targets=(quillmar stand_in_signer spawn_only compare_runs gpg_arguments quillmar-gpg quillmar-control quillmar-verify)
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j"$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "bench: the build failed" >&2
    exit 1
fi
quillmar=$build/quillmar
signer=$build/stand_in_signer
spawn_only=$build/bench/spawn_only
compare=$build/bench/compare_runs
gpg_arguments=$build/bench/gpg_arguments
adapter=$build/tools/quillmar-gpg
control=$build/tools/quillmar-control
verify=$build/tools/quillmar-verify

# --- inputs ----------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-bench.XXXXXX")
gpg_home=
cleanup() {
    if [[ -n $gpg_home ]]; then
        GNUPGHOME=$gpg_home gpgconf --kill all >/dev/null 2>&1 || true
        rm -rf "$gpg_home"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

sender=bench@example.org

# make_article PATH BODY_BYTES: the headers of a checkgroups message and a
# body of group lines, cut to exactly BODY_BYTES.
make_article() {
    {
        printf '%s\n' "Path: news.example.org!not-for-mail" \
            "From: News Administrator <$sender>" \
            "Sender: News Administrator <$sender>" \
            "Newsgroups: example.admin.announce" \
            "Subject: cmsg checkgroups example" \
            "Control: checkgroups example #1" \
            "Message-ID: <checkgroups-1@example.org>" \
            "Date: Wed, 16 Dec 2026 12:00:00 GMT" \
            "Approved: $sender" \
            ""
        head -c "$2" < <(yes $'example.group.name\tA group of the example hierarchy, described in one line.')
    } >"$1"
}

cd "$work"
mkdir stand-in
cd stand-in
printf 'pgp_path %s\nsender %s\n' "$signer" "$sender" >quillmar.ini
declare -A body_bytes=([1k]=1024 [4k]=4096 [1m]=1048576 [16m]=16777216 [64m]=67108864)
for size in "${!body_bytes[@]}"; do make_article "article-$size" "${body_bytes[$size]}"; done
export STANDIN_MODE=fixed

# --- measurements ----------------------------------------------------------
# Each compare_runs line: LABEL MEDIAN_MS MIN_MS PEAK_RSS_KB CPU_MS.
results=$work/results
: >"$results"
measure() { "$compare" "$@" >>"$results"; }

# Every run writes new files, as a run that signs a new article into a new
# OUTPUT does: the files of the last run are deleted before each run, outside
# the timing (pgp.asc too, so that the stand-in creates it on both sides).
# One row shows the cost of replacing an existing OUTPUT instead.
#
# So that a power cut leaves the old OUTPUT or the whole new one, the signed
# article is flushed to the disk before it replaces OUTPUT: the floor of a
# small run makes one flushed write of the same size (spawn_only
# --flushed-write), a new file each time; the floor of a large run flushes
# its second copy and the directory (sync copy-2 .).
signed_bytes() { # signed_bytes ARTICLE: the size of its signed article
    "$quillmar" "$1" sized >/dev/null
    stat -c %s sized
    rm -f sized
}
flush_1k="--flushed-write flushed $(signed_bytes article-1k)"
measure 400 --fresh signed --fresh pgp.asc --fresh flushed \
    small "$quillmar article-1k signed" spawn "$spawn_only $signer $sender $flush_1k"
measure 300 --fresh pgp.asc --fresh flushed \
    small-replace "$quillmar article-1k signed" spawn-replace "$spawn_only $signer $sender $flush_1k"
# Checking the 4,000-group example checkgroups against signing it, dated
# now so that check measures its Date against the clock without an error.
LC_ALL=C sed "s/^Date: .*/Date: $(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')/" \
    "$root/examples/checkgroups.article" > checkgroups.article
measure 200 --fresh signed --fresh pgp.asc \
    check-cg "$control check checkgroups.article" q-cg "$quillmar checkgroups.article signed"
for size in 4k 1m 16m 64m; do
    case $size in 4k) rounds=200 ;; 1m) rounds=100 ;; 16m) rounds=30 ;; 64m) rounds=15 ;; esac
    measure "$rounds" --fresh signed --fresh copy-1 --fresh copy-2 \
        "q-$size" "$quillmar article-$size signed" \
        "cat-$size" "cat article-$size > copy-1 ; cat article-$size > copy-2 ; sync copy-2 ."
done

# With GnuPG: quillmar with quillmar-gpg against the floor of that chain, all
# in one command: gpg alone, signing the same signing input with the options
# quillmar-gpg gives it (gpg_arguments takes them from quillmar-gpg's code;
# checked below against what quillmar-gpg passes); the spawn floor for the
# two processes the chain adds (with the flushed write on the small body, as
# above); and the two cat copies. gpg alone is timed besides, for reference.
gpg_note=
if ! command -v gpg >/dev/null; then
    gpg_note="skipped: gpg not installed"
else
    # A short path: the agent's socket lives in the home directory.
    gpg_home=$(mktemp -d /tmp/qbg.XXXXXX)
    chmod 700 "$gpg_home"
    export GNUPGHOME=$gpg_home
    gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
        --quick-generate-key "quillmar bench <$sender>" ed25519 sign never >/dev/null 2>&1
    mkdir "$work/gnupg"
    cd "$work/gnupg"
    printf 'pgp_path %s\nsender %s\n' "$adapter" "$sender" >quillmar.ini

    # Check that gpg alone gets what quillmar-gpg gives gpg: quillmar-gpg
    # runs a gpg that records its arguments.
    mkdir "$work/recording-gpg"
    cat >"$work/recording-gpg/gpg" <<EOF
#!/bin/sh
printf '%s\\n' "\$@" >"$work/gpg-saw"
exit 1
EOF
    chmod +x "$work/recording-gpg/gpg"
    PATH=$work/recording-gpg:$PATH "$adapter" -u "$sender" +verbose=0 -sa probe.tmp 2>/dev/null || true
    # quillmar-gpg's status file lies in a temporary directory of its own.
    if ! diff <(sed 's|^/.*/status$|STATUS|' "$work/gpg-saw") <("$gpg_arguments" "$sender" probe.tmp STATUS) >&2; then
        echo "bench: gpg_arguments no longer gives gpg what quillmar-gpg does (< quillmar-gpg, > gpg_arguments)" >&2
        exit 1
    fi
    for size in 1k 16m; do
        cp "../stand-in/article-$size" .
        # The signing input a run gives the signer, as the recording stand-in saw it.
        mkdir record && cd record
        printf 'pgp_path %s\nsender %s\n' "$signer" "$sender" >quillmar.ini
        STANDIN_MODE=record "$quillmar" "../article-$size" signed
        mv signer-saw.tmp "../input-$size"
        cd .. && rm -rf record
        # gpg writes the armor to its standard output, as quillmar-gpg has it.
        gpg_alone="gpg $("$gpg_arguments" "$sender" "input-$size" "$work/gnupg/status" | tr '\n' ' ')> alone.asc"
        # The flushed write of the signed article: spawn_only's on the small
        # body, the second copy's (sync) on the large one.
        flush= sync_copy=
        [[ $size == 1k ]] && flush="--flushed-write flushed $(signed_bytes "article-$size")"
        [[ $size == 16m ]] && sync_copy=" ; sync copy-2 ."
        case $size in 1k) rounds=60 ;; 16m) rounds=15 ;; esac
        measure "$rounds" --fresh signed --fresh alone.asc --fresh pgp.asc --fresh flushed \
            --fresh copy-1 --fresh copy-2 \
            "g-$size" "$quillmar article-$size signed" \
            "gfloor-$size" "$gpg_alone ; $spawn_only $signer $sender $flush ; cat article-$size > copy-1 ; cat article-$size > copy-2$sync_copy" \
            "gpg-$size" "$gpg_alone"
    done

    # Judging 200 signed articles in one run of quillmar-verify, against a
    # shell loop of gpgv over the files it exports for them (--export), with
    # the same keyring: what a server that checks each article with gpgv
    # pays at least.
    mkdir "$work/verify"
    cd "$work/verify"
    printf 'pgp_path %s\nsender %s\n' "$adapter" "$sender" >quillmar.ini
    "$quillmar" ../stand-in/article-1k signed
    gpg --export "$sender" >keys.gpg
    mkdir articles
    for i in $(seq 1 200); do cp signed "articles/$i.signed"; done
    "$verify" --keyring keys.gpg --export exported articles/*.signed >/dev/null
    printf '%s\n' 'for d in exported/*/; do gpgv --keyring ./keys.gpg "$d/signature.asc" "$d/signed-text" 2>/dev/null; done' >gpgv-loop
    # compare_runs runs commands without a shell: the names are given whole.
    measure 10 \
        v-200 "$verify --keyring keys.gpg $(echo articles/*.signed) > /dev/null" \
        gpgv-200 "sh gpgv-loop"
fi

# --- the table -------------------------------------------------------------
cpu=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo 2>/dev/null || true)
fs=$(df -T "$work" | awk 'NR == 2 {print $2}')
echo "quillmar benchmark: $(nproc) CPUs, ${cpu:-unknown CPU}, $(uname -sr), temp dir on $fs"
echo "medians of interleaved runs, each writing new files; ratio = wall time, cpu = processor"
echo "time (user + system, the signer included). Floors: spawn = start the stand-in signer"
echo "and wait; flush = write a file of the signed article's size, fsync it and its directory;"
echo "cat = copy the article twice with cat and fsync the second copy and its directory; GnuPG"
echo "floor = gpg alone signing the same input with quillmar-gpg's options + spawn (+ flush for"
echo "1 KB) + cat; gpgv = a shell loop of gpgv over the 200 articles' exported files"
echo
awk -v gpg_note="$gpg_note" -v sizes="4k 1m 16m 64m" \
    -v bytes="4096 1048576 16777216 67108864" -v names="4 KB,1 MB,16 MB,64 MB" '
    { median[$1] = $2; rss[$1] = $4; cpu[$1] = $5 }
    function verdict(ok) { return ok ? "ok" : "MISSED" }
    function row(name, q, floor, ratio, cr, target, mem) {
        printf "%-27s %10s %10s %7s %7s  %-14s %s\n", name, q, floor, ratio, cr, target, mem
    }
    function cpu_ratio(a, b) { return sprintf("%.3f", cpu[a] / cpu[b]) }
    function ms(v) { return sprintf("%.1f ms", v) }
    END {
        row("row", "quillmar", "floor", "ratio", "cpu", "target", "peak RSS (target <= 1.25 x body + 8 MB)")
        r = median["small"] / median["spawn"]
        row("1 KB body vs spawn + flush", ms(median["small"]), ms(median["spawn"]), sprintf("%.3f", r),
            cpu_ratio("small", "spawn"), "<= 1.10 " verdict(r <= 1.10), "")
        row("  same, OUTPUT replaced", ms(median["small-replace"]), ms(median["spawn-replace"]),
            sprintf("%.3f", median["small-replace"] / median["spawn-replace"]),
            cpu_ratio("small-replace", "spawn-replace"), "(no target)", "")
        n = split(sizes, s, " "); split(bytes, b, " "); split(names, label, ",")
        for (i = 1; i <= n; ++i) {
            q = "q-" s[i]; c = "cat-" s[i]
            r = median[q] / median[c]
            target = s[i] == "64m" ? "<= 3.00 " verdict(r <= 3.0) : ""
            mb = rss[q] / 1024; limit = 1.25 * b[i] / 1048576 + 8
            multiple = b[i] >= 1048576 ? sprintf(" = %.2f x body", mb * 1048576 / b[i]) : ""
            mem = sprintf("%.1f MB%s, limit %.1f MB %s", mb, multiple, limit, verdict(mb <= limit))
            row(label[i] " body vs cat", ms(median[q]), ms(median[c]), sprintf("%.3f", r),
                cpu_ratio(q, c), target, mem)
        }
        r = median["check-cg"] / median["q-cg"]
        row("check checkgroups example", ms(median["check-cg"]), ms(median["q-cg"]), sprintf("%.3f", r),
            cpu_ratio("check-cg", "q-cg"), "<= 1.00 " verdict(r <= 1.00), "(floor: quillmar signing it)")
        g = median["q-64m"] / median["q-16m"]
        row("growth 16 MB -> 64 MB", sprintf("x %.2f", g),
            sprintf("x %.2f", median["cat-64m"] / median["cat-16m"]), "", "",
            "<= 4.40 " verdict(g <= 4.4), "")
        if (gpg_note != "") {
            row("GnuPG rows", gpg_note, "", "", "", "", "")
        } else {
            split("1k 16m", gs, " "); split("1 KB,16 MB", gl, ",")
            for (i = 1; i <= 2; ++i) {
                q = "g-" gs[i]; f = "gfloor-" gs[i]
                r = median[q] / median[f]
                row(gl[i] " body, GnuPG vs floor", ms(median[q]), ms(median[f]), sprintf("%.3f", r),
                    cpu_ratio(q, f), "<= 1.10 " verdict(r <= 1.10), "")
                row("  gpg alone (in the floor)", "", ms(median["gpg-" gs[i]]), "",
                    "", "", "")
            }
            r = median["v-200"] / median["gpgv-200"]
            row("verify 200 articles vs gpgv", ms(median["v-200"]), ms(median["gpgv-200"]), sprintf("%.3f", r),
                cpu_ratio("v-200", "gpgv-200"), "<= 1.25 " verdict(r <= 1.25), "(floor: a shell loop of gpgv)")
        }
    }' "$results"
