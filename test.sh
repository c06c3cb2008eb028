#!/usr/bin/env bash
# Builds quillmar and runs every test: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and where MinGW-w64 and
# Wine are installed, the end-to-end tests once more against quillmar.exe.
# Every suite runs even when an earlier one fails. The last line sums them
# all up ("test.sh: N passed, N failed, N skipped", and the suites that did
# not run); the exit status is not 0 when a test failed or a build broke.
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

passed=0 failed=0 skipped=0 status=0
not_run=()

# The sum of attribute $1 over the <testsuite> elements of a JUnit report,
# as CTest (one element) and GoogleTest (one per test suite) write them.
sum_of() {
  tr '\n\t' '  ' <"$2" | grep -o '<testsuite [^>]*>' | grep -o " $1=\"[0-9]*\"" |
    tr -dc '0-9\n' | awk '{ s += $1 } END { print s + 0 }'
}

# Adds the counts of suite $1's report $2 to the totals; a suite that ended
# with status $3 but wrote no report counts as a suite that did not run.
count() {
  local suite=$1 report=$2 rc=$3
  if [ ! -s "$report" ]; then
    not_run+=("$suite (no test report)")
    status=1
    return
  fi
  local tests failures skips disabled
  tests=$(sum_of tests "$report")
  failures=$(sum_of failures "$report")
  skips=$(( $(sum_of skipped "$report") + $(sum_of disabled "$report") ))
  passed=$((passed + tests - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
  if [ "$rc" -ne 0 ]; then status=1; fi
}

# Configures and builds directory $2 with the options after it, then runs
# its tests with CTest as suite $1.
ctest_suite() {
  local suite=$1 dir=$2
  shift 2
  if ! cmake -S . -B "$dir" "$@" || ! cmake --build "$dir" -j"$jobs"; then
    not_run+=("$suite (build failed)")
    status=1
    return
  fi
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --output-junit "$reports/$suite.xml" || rc=$?
  count "$suite" "$reports/$suite.xml" "$rc"
}

ctest_suite build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_TESTS=ON \
  -DQUILLMAR_WERROR=ON -DQUILLMAR_SANITIZE=OFF -DQUILLMAR_FUZZ=OFF -DQUILLMAR_STATIC_LIBC=OFF

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest_suite sanitize build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLMAR_TESTS=ON \
  -DQUILLMAR_WERROR=ON -DQUILLMAR_SANITIZE=ON -DQUILLMAR_FUZZ=OFF

# quillmar.exe, cross-built with MinGW-w64, under Wine: where both are installed.
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null; then
  rc=0
  QUILLMAR_WINDOWS_REPORT="$reports/windows.xml" QUILLMAR_WINDOWS_UNIT_REPORT="$reports/windows-unit.xml" \
    QUILLMAR_WINDOWS_POST_REPORT="$reports/windows-post.xml" tests/windows/run.sh || rc=$?
  count windows "$reports/windows.xml" "$rc"
  count windows-unit "$reports/windows-unit.xml" "$rc"
  count windows-post "$reports/windows-post.xml" "$rc"
else
  not_run+=("windows (x86_64-w64-mingw32-g++ or wine missing)")
fi

summary="test.sh: $passed passed, $failed failed, $skipped skipped"
if [ ${#not_run[@]} -gt 0 ]; then
  summary+="; not run: $(IFS=,; echo "${not_run[*]}" | sed 's/,/, /g')"
fi
echo "$summary"
exit "$status"
