#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for FUZZ_SECONDS
# (default 60) on a copy of its seed corpus. New inputs that reach new code
# stay in build-fuzz/corpus/<target>/, so a later run goes on from there.
# A crash or a broken property stops with the input saved beside it as
# build-fuzz/findings/<target>/crash-*; make it a case of the unit tests.
# libFuzzer's progress goes to build-fuzz/<target>.log; its tail is shown
# when a target fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DQUILLMAR_FUZZ=ON -DQUILLMAR_TESTS=OFF \
  -DQUILLMAR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
all_targets="settings_fuzz article_fuzz armor_fuzz server_reading_fuzz packets_fuzz control_check_fuzz
  gpg_output_fuzz hierarchies_fuzz verify_article_fuzz compose_fuzz netrc_fuzz command_line_fuzz nntp_fuzz"
targets=${FUZZ_TARGETS:-$all_targets}
# shellcheck disable=SC2086 # the lists are words
cmake --build "$build" -j"$jobs" --target $targets

# The longest input each target is given: the article readers take whole
# checkgroups of a few hundred KB, the rest 8 KiB. Their seeds hold one,
# kept in the corpus though it reaches no new code, so that the inputs
# grown from it stay that large.
size_options() {
  case $1 in
    article_fuzz | server_reading_fuzz) echo "-max_len=524288 -keep_seed=1" ;;
    *) echo "-max_len=8192" ;;
  esac
}

for target in $targets; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  log=$build/$target.log
  read -r -a sizes <<<"$(size_options "$target")"
  echo "== $target: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/$target" -max_total_time="$seconds" "${sizes[@]}" -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target: FAILED; the input is in $findings/"
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr '\n' ' '
  echo
done
echo "fuzz: all passed"
