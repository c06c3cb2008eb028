#!/usr/bin/env bash
# The benchmark: what a run of quillmar costs against what no run can avoid.
# Builds in Release in build-bench/, makes its inputs in a temporary
# directory, runs the commands it compares in turns and prints one table of
# medians, peak memory and targets. See bench/README.md.
#
# Needs cmake, g++, make and libgtest-dev (as ./test.sh does); the GnuPG rows
# need gnupg and a build that has the quillmar-gpg adapter.
#
#   bench/run.sh [--before REV]
#
# With --before, the code of the git revision REV (such as main) is built
# too, in build-bench/before/, and its quillmar (with its quillmar-gpg) runs
# in the same rounds as the current code's in the 1 KB and GnuPG rows.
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
targets=(quillmar stand_in_signer spawn_only required_work compare_runs gpg_arguments quillmar-gpg quillmar-control quillmar-verify)
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j"$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "bench: the build failed" >&2
    exit 1
fi
quillmar=$build/quillmar
signer=$build/stand_in_signer
spawn_only=$build/bench/spawn_only
required_work=$build/bench/required_work
compare=$build/bench/compare_runs
gpg_arguments=$build/bench/gpg_arguments
adapter=$build/tools/quillmar-gpg
control=$build/tools/quillmar-control
verify=$build/tools/quillmar-verify

# --- the previous code, with --before REV -----------------------------------
quillmar_before= adapter_before= verify_before=
if [[ ${1:-} == --before && -n ${2:-} ]]; then
    rm -rf "$build/before-src" && mkdir -p "$build/before-src"
    if ! { git -C "$root" archive "$2" | tar -x -C "$build/before-src" &&
           cmake -S "$build/before-src" -B "$build/before" -DCMAKE_BUILD_TYPE=Release -DQUILLMAR_TESTS=OFF \
               -DQUILLMAR_STAND_IN_SIGNER=OFF &&
           cmake --build "$build/before" -j"$jobs" --target quillmar quillmar-gpg quillmar-verify; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "bench: the build of $2 failed" >&2
        exit 1
    fi
    quillmar_before=$build/before/quillmar
    adapter_before=$build/before/tools/quillmar-gpg
    verify_before=$build/before/tools/quillmar-verify
elif (($#)); then
    echo "usage: bench/run.sh [--before REV]" >&2
    exit 2
fi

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
# measure_sets SETS ROUNDS [--fresh PATH | LABEL COMMAND]...: SETS separate
# compare_runs of ROUNDS rounds each, their labels marked "@1", "@2" ...;
# the table takes the median of the sets' medians, as it would of as many
# runs of the benchmark.
sets=5
measure_sets() {
    local count=$1 rounds=$2 set i
    shift 2
    local given=("$@")
    for ((set = 1; set <= count; ++set)); do
        local fresh=() args=()
        for ((i = 0; i < ${#given[@]}; i += 2)); do
            if [[ ${given[i]} == --fresh ]]; then
                fresh+=("${given[i]}" "${given[i + 1]}")
            else
                args+=("${given[i]}@$set" "${given[i + 1]}")
            fi
        done
        "$compare" "$rounds" "${fresh[@]}" "${args[@]}" >>"$results"
    done
}

# Every run writes new files, as a run that signs a new article into a new
# OUTPUT does: the files of the last run are deleted before each run, outside
# the timing (pgp.asc too, so that the stand-in creates it on both sides).
# One row shows the cost of replacing an existing OUTPUT instead.
#
# The floor of a small run is required_work: the file work every run must
# do (read quillmar.ini and the article, the lock, pgp.tmp, the signer,
# pgp.asc, OUTPUT written durably, the working files deleted), in C. So that
# a power cut leaves the old OUTPUT or the whole new one, the signed article
# is flushed to the disk before it replaces OUTPUT; spawn_only, which starts
# the signer and makes one flushed write of the same size (--flushed-write),
# is shown beside it. The floor of a large run flushes its second copy and
# the directory (sync copy-2 .).
signed_bytes() { # signed_bytes ARTICLE: the size of its signed article
    "$quillmar" "$1" sized >/dev/null
    stat -c %s sized
    rm -f sized
}
flush_1k="--flushed-write flushed $(signed_bytes article-1k)"
before_small=()
[[ -n $quillmar_before ]] && before_small=(--fresh signed-before small-before "$quillmar_before article-1k signed-before")
measure_sets "$sets" 150 --fresh signed --fresh pgp.asc --fresh floor-out --fresh flushed \
    small "$quillmar article-1k signed" required "$required_work $signer $sender article-1k floor-out" \
    spawn "$spawn_only $signer $sender $flush_1k" "${before_small[@]}"
measure 300 --fresh pgp.asc \
    small-replace "$quillmar article-1k signed" required-replace "$required_work $signer $sender article-1k floor-out"
# Checking the 4,000-group example checkgroups against signing it, dated
# now so that check measures its Date against the clock without an error.
LC_ALL=C sed "s/^Date: .*/Date: $(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')/" \
    "$root/examples/checkgroups.article" > checkgroups.article
measure 200 --fresh signed --fresh pgp.asc \
    check-cg "$control check checkgroups.article" q-cg "$quillmar checkgroups.article signed"
# The batch between two 5,000-group lists (100 added, 100 removed, 100
# descriptions changed: 200 newgroups, 100 rmgroups and the checkgroups,
# each composed and checked) against diff of the two sorted files and one
# checkgroups of the new list. Both leave out the wait for the serial's
# second: changes plans (--dry-run), the checkgroups is given its serial.
awk 'BEGIN { for (i = 0; i < 5000; ++i) printf "bench.group%04d\tGroup %d.\n", i, i }' > changes-old
awk 'BEGIN { for (i = 100; i < 5100; ++i) printf "bench.group%04d\t%s %d.\n", i, i < 200 ? "The group" : "Group", i }' \
    > changes-new
measure 30 \
    changes "$control changes changes-old changes-new --newsgroups bench.config --scope bench --from a@example.org --dry-run > /dev/null" \
    changes-floor "? diff changes-old changes-new > /dev/null ; $control checkgroups changes-new --newsgroups bench.config --scope bench --serial 1 --from a@example.org > /dev/null"
for size in 4k 1m 16m 64m; do
    case $size in 4k) rounds=200 ;; 1m) rounds=100 ;; 16m) rounds=30 ;; 64m) rounds=15 ;; esac
    measure "$rounds" --fresh signed --fresh copy-1 --fresh copy-2 \
        "q-$size" "$quillmar article-$size signed" \
        "cat-$size" "cat article-$size > copy-1 ; cat article-$size > copy-2 ; sync copy-2 ."
done

# With GnuPG: quillmar with quillmar-gpg against the floor of that chain, all
# in one command: gpg alone, signing the same signing input with the options
# quillmar-gpg gives it (gpg_arguments takes them from quillmar-gpg's code;
# checked below against what quillmar-gpg passes), then required_work with
# the stand-in, whose start stands for quillmar-gpg's. gpg alone is timed
# besides, for reference. The sender is an address, as a new administrator
# names it, for which quillmar-gpg lists the secret keys before gpg signs;
# one more row has the key's fingerprint as the sender, which needs no
# listing.
gpg_note= verify_article_bytes=0
if ! command -v gpg >/dev/null; then
    gpg_note="skipped: gpg not installed"
else
    # A short path: the agent's socket lives in the home directory.
    gpg_home=$(mktemp -d /tmp/qbg.XXXXXX)
    chmod 700 "$gpg_home"
    export GNUPGHOME=$gpg_home
    gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
        --quick-generate-key "quillmar bench <$sender>" ed25519 sign never >/dev/null 2>&1
    fingerprint=$(gpg --with-colons --list-keys "<$sender>" 2>/dev/null | awk -F: '$1 == "fpr" {print $10; exit}')

    # Check that gpg alone gets what quillmar-gpg gives gpg: quillmar-gpg
    # runs a gpg that records its arguments.
    mkdir "$work/recording-gpg"
    cat >"$work/recording-gpg/gpg" <<EOF
#!/bin/sh
printf '%s\\n' "\$@" >"$work/gpg-saw"
exit 1
EOF
    chmod +x "$work/recording-gpg/gpg"
    cd "$work"
    PATH=$work/recording-gpg:$PATH "$adapter" -u "$sender" +verbose=0 -sa probe.tmp 2>/dev/null || true
    # quillmar-gpg's status file lies in a temporary directory of its own.
    if ! diff <(sed 's|^/.*/status$|STATUS|' "$work/gpg-saw") <("$gpg_arguments" "$sender" probe.tmp STATUS) >&2; then
        echo "bench: gpg_arguments no longer gives gpg what quillmar-gpg does (< quillmar-gpg, > gpg_arguments)" >&2
        exit 1
    fi

    # gnupg_rows LABEL SIZE SENDER ROUNDS: the chain signing article-SIZE as
    # SENDER against its floor, in a directory of its own under $work.
    gnupg_rows() {
        local label=$1 size=$2 user=$3 rounds=$4 gpg_alone
        mkdir "$work/gnupg-$label"
        cd "$work/gnupg-$label"
        printf 'pgp_path %s\nsender %s\n' "$adapter" "$user" >quillmar.ini
        cp "$work/stand-in/article-$size" .
        # The signing input a run gives the signer, as the recording stand-in saw it.
        mkdir record && cd record
        printf 'pgp_path %s\nsender %s\n' "$signer" "$user" >quillmar.ini
        STANDIN_MODE=record "$quillmar" "../article-$size" signed
        mv signer-saw.tmp "../input-$size"
        cd .. && rm -rf record
        # gpg writes the armor to its standard output, as quillmar-gpg has it.
        gpg_alone="gpg $("$gpg_arguments" "$user" "input-$size" "$work/gnupg-$label/status" | tr '\n' ' ')> alone.asc"
        # The previous code's chain, in a directory whose quillmar.ini names
        # its quillmar-gpg.
        local before=()
        if [[ -n $quillmar_before ]]; then
            local there=$work/gnupg-$label-before
            mkdir "$there"
            printf 'pgp_path %s\nsender %s\n' "$adapter_before" "$user" >"$there/quillmar.ini"
            before=(--fresh "$there/signed" --fresh "$there/pgp.asc"
                    "gb-$label" "-C $there $quillmar_before $work/gnupg-$label/article-$size signed")
        fi
        measure_sets "$sets" "$rounds" --fresh signed --fresh alone.asc --fresh pgp.asc --fresh floor-out \
            "g-$label" "$quillmar article-$size signed" \
            "gfloor-$label" "$gpg_alone ; $required_work $signer $user article-$size floor-out" \
            "gpg-$label" "$gpg_alone" "${before[@]}"
    }
    gnupg_rows 1k 1k "$sender" 30
    gnupg_rows 1k-fpr 1k "$fingerprint" 30
    gnupg_rows 16m 16m "$sender" 5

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

    # One article per run, as a news server runs its verifier on each
    # control message, against gpgv alone over the files quillmar-verify
    # gives it (--export), with the same keyring and no GNUPGHOME: a 1 KB
    # checkgroups signed by an ed25519 key, the keyring that one key made
    # with gpg --export. The good article; the same with its body changed
    # (a bad signature); the good one judged with a keyring of another key
    # (an unknown key), which is what a flood of forgeries holds. INN's
    # interface exits 0, 3 and 2 for them ("=N"), gpgv 0, 1 and 2, --json 0
    # and 1.
    gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
        --quick-generate-key "quillmar bench other <other-$sender>" ed25519 sign never >/dev/null 2>&1
    gpg --export "other-$sender" >other.gpg
    sed '$ s/.$/X/' signed >changed
    verify_article_bytes=$(stat -c %s signed)
    printf 'example.* %s\n' "$fingerprint" >pins
    "$verify" --keyring keys.gpg --export one signed >/dev/null
    "$verify" --keyring keys.gpg --export one-bad changed >/dev/null || true
    unset GNUPGHOME
    # verify_rows SUFFIX KEYRING ARTICLE FILES INN_STATUS GPGV_STATUS JSON_STATUS
    verify_rows() {
        local suffix=$1 keys=$2 article=$3 files=$4 inn="=$5" floor="=$6" json="=$7" before=()
        [[ $7 == 1 ]] && json="?"
        if [[ -n $verify_before ]]; then
            before=("vb-inn$suffix" "$inn $verify_before --inn --keyring $keys < $article > /dev/null"
                    "vb-json$suffix" "$json $verify_before --json --keyring $keys $article > /dev/null")
        fi
        measure 61 \
            "v-inn$suffix" "$inn $verify --inn --keyring $keys < $article > /dev/null" \
            "v-innh$suffix" "$inn $verify --inn --keyring $keys --hierarchies pins < $article > /dev/null" \
            "v-json$suffix" "$json $verify --json --keyring $keys $article > /dev/null" \
            "gpgv$suffix" "$floor gpgv --keyring ./$keys $files/signature.asc $files/signed-text" "${before[@]}"
    }
    verify_rows "" keys.gpg signed one 0 0 0
    verify_rows -bad keys.gpg changed one-bad 3 1 1
    verify_rows -unknown other.gpg signed one 2 2 1
    export GNUPGHOME=$gpg_home
fi

# --- the table -------------------------------------------------------------
cpu=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo 2>/dev/null || true)
fs=$(df -T "$work" | awk 'NR == 2 {print $2}')
echo "quillmar benchmark: $(nproc) CPUs, ${cpu:-unknown CPU}, $(uname -sr), temp dir on $fs"
echo "medians of interleaved runs, each writing new files; ratio = wall time, cpu = processor"
echo "time (user + system, the signer included); rows marked * are the medians of $sets sets."
echo "Floors: required = the run's required file work in C (read quillmar.ini and the article,"
echo "lock, pgp.tmp, start the stand-in signer and wait, read pgp.asc, OUTPUT written, flushed,"
echo "renamed, its directory flushed, working files deleted); spawn + flush = start the"
echo "stand-in and wait, then write a file of the signed article's size and fsync it and its"
echo "directory; cat = copy the article twice with cat and fsync the second copy and its"
echo "directory; GnuPG floor = gpg alone signing the same input with quillmar-gpg's options +"
echo "required; gpgv = a shell loop of gpgv over the 200 articles' exported files"
echo
awk -v gpg_note="$gpg_note" -v article_bytes="$verify_article_bytes" -v sizes="4k 1m 16m 64m" \
    -v bytes="4096 1048576 16777216 67108864" -v names="4 KB,1 MB,16 MB,64 MB" '
    function median_of(list,    v, n, i, j, t) {
        n = split(list, v, " ")
        for (i = 2; i <= n; ++i)
            for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    # A label "NAME@SET" is one set of NAME: the median of the sets counts.
    { label = $1; sub(/@[0-9]+$/, "", label)
      times[label] = times[label] " " $2; cpus[label] = cpus[label] " " $5
      if ($4 > rss[label]) rss[label] = $4 }
    function verdict(ok) { return ok ? "ok" : "MISSED" }
    function row(name, q, floor, ratio, cr, target, mem) {
        printf "%-31s %10s %10s %7s %7s  %-14s %s\n", name, q, floor, ratio, cr, target, mem
    }
    function cpu_ratio(a, b) { return sprintf("%.3f", cpu[a] / cpu[b]) }
    function ms(v) { return sprintf("%.1f ms", v) }
    END {
        for (label in times) { median[label] = median_of(times[label]); cpu[label] = median_of(cpus[label]) }
        row("row", "quillmar", "floor", "ratio", "cpu", "target", "peak RSS (target <= 1.25 x body + 8 MB)")
        r = median["small"] / median["required"]
        row("1 KB body vs required work *", ms(median["small"]), ms(median["required"]), sprintf("%.3f", r),
            cpu_ratio("small", "required"), "<= 1.05 " verdict(r <= 1.05), "")
        if ("small-before" in median)
            row("  previous code, same rounds *", ms(median["small-before"]), "",
                sprintf("%.3f", median["small-before"] / median["required"]), cpu_ratio("small-before", "required"), "", "")
        row("  vs spawn + flush *", "", ms(median["spawn"]), sprintf("%.3f", median["small"] / median["spawn"]),
            cpu_ratio("small", "spawn"), "(no target)", "")
        row("  same, OUTPUT replaced", ms(median["small-replace"]), ms(median["required-replace"]),
            sprintf("%.3f", median["small-replace"] / median["required-replace"]),
            cpu_ratio("small-replace", "required-replace"), "(no target)", "")
        n = split(sizes, s, " "); split(bytes, b, " "); split(names, size_name, ",")
        for (i = 1; i <= n; ++i) {
            q = "q-" s[i]; c = "cat-" s[i]
            r = median[q] / median[c]
            target = s[i] == "64m" ? "<= 3.00 " verdict(r <= 3.0) : ""
            mb = rss[q] / 1024; limit = 1.25 * b[i] / 1048576 + 8
            multiple = b[i] >= 1048576 ? sprintf(" = %.2f x body", mb * 1048576 / b[i]) : ""
            mem = sprintf("%.1f MB%s, limit %.1f MB %s", mb, multiple, limit, verdict(mb <= limit))
            row(size_name[i] " body vs cat", ms(median[q]), ms(median[c]), sprintf("%.3f", r),
                cpu_ratio(q, c), target, mem)
        }
        r = median["check-cg"] / median["q-cg"]
        row("check checkgroups example", ms(median["check-cg"]), ms(median["q-cg"]), sprintf("%.3f", r),
            cpu_ratio("check-cg", "q-cg"), "<= 1.00 " verdict(r <= 1.00), "(floor: quillmar signing it)")
        r = median["changes"] / median["changes-floor"]
        row("changes of 5,000 groups", ms(median["changes"]), ms(median["changes-floor"]), sprintf("%.3f", r),
            cpu_ratio("changes", "changes-floor"), "<= 1.50 " verdict(r <= 1.50), "(floor: diff + checkgroups)")
        g = median["q-64m"] / median["q-16m"]
        row("growth 16 MB -> 64 MB", sprintf("x %.2f", g),
            sprintf("x %.2f", median["cat-64m"] / median["cat-16m"]), "", "",
            "<= 4.40 " verdict(g <= 4.4), "")
        if (gpg_note != "") {
            row("GnuPG rows", gpg_note, "", "", "", "", "")
        } else {
            split("1k 1k-fpr 16m", gs, " ")
            split("1 KB body, GnuPG vs floor *|1 KB, fingerprint sender *|16 MB body, GnuPG vs floor *", gl, "|")
            for (i = 1; i <= 3; ++i) {
                q = "g-" gs[i]; f = "gfloor-" gs[i]
                r = median[q] / median[f]
                row(gl[i], ms(median[q]), ms(median[f]), sprintf("%.3f", r),
                    cpu_ratio(q, f), gs[i] == "1k-fpr" ? "(no target)" : "<= 1.10 " verdict(r <= 1.10), "")
                if (("gb-" gs[i]) in median)
                    row("  previous code, same rounds *", ms(median["gb-" gs[i]]), "",
                        sprintf("%.3f", median["gb-" gs[i]] / median[f]), cpu_ratio("gb-" gs[i], f), "", "")
                row("  gpg alone (in the floor)", "", ms(median["gpg-" gs[i]]), "", "", "", "")
            }
            r = median["v-200"] / median["gpgv-200"]
            row("verify 200 articles vs gpgv", ms(median["v-200"]), ms(median["gpgv-200"]), sprintf("%.3f", r),
                cpu_ratio("v-200", "gpgv-200"), "<= 1.10 " verdict(r <= 1.10), "(floor: a shell loop of gpgv)")
            split("|-bad|-unknown", vs, "|"); split("good|bad signature|unknown key", vn, "|")
            split("v-inn|v-innh|v-json", vk, "|")
            split("--inn < ARTICLE|--inn --hierarchies|--json ARTICLE", vl, "|")
            for (i = 1; i <= 3; ++i) {
                f = "gpgv" vs[i]
                for (j = 1; j <= 3; ++j) {
                    q = vk[j] vs[i]
                    limit = (j == 3 && i == 1) ? 1.25 : 1.20
                    r = median[q] / median[f]
                    limit_kb = rss[f] + 2 * article_bytes / 1024
                    mem = sprintf("%.1f MB, limit %.1f MB %s", rss[q] / 1024, limit_kb / 1024, verdict(rss[q] <= limit_kb))
                    row("verify " vn[i] ", " vl[j], ms(median[q]), ms(median[f]), sprintf("%.3f", r),
                        cpu_ratio(q, f), sprintf("<= %.2f ", limit) verdict(r <= limit), mem)
                    pb = "vb-" (j == 3 ? "json" : "inn") vs[i]
                    if (j != 2 && (pb in median))
                        row("  previous code, same rounds", ms(median[pb]), "", sprintf("%.3f", median[pb] / median[f]),
                            cpu_ratio(pb, f), "", "")
                }
            }
        }
    }' "$results"
