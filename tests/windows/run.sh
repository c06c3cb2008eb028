#!/usr/bin/env bash
# Builds quillmar.exe, quillmar-gpg.exe, quillmar-verify.exe, quillmar-control.exe,
# quillmar-post.exe and the
# stand-ins for the signer and for gpg with MinGW-w64, checks the zip that
# `cpack -G ZIP` makes of the programs, and runs the end-to-end suite against
# them under Wine. The test binary itself is the one built for this machine;
# the environment tells it what to run.
# Needs x86_64-w64-mingw32-g++ and wine, besides what ./test.sh needs.
# It also cross-builds and runs the unit tests of the Windows platform files.
# With QUILLMAR_WINDOWS_REPORT set, the end-to-end tests' results are also
# written to that file as a JUnit report (GoogleTest's XML), and with
# QUILLMAR_WINDOWS_UNIT_REPORT the unit tests' to that one.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

# The same options as ./test.sh's build, so that neither undoes the other's.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_TESTS=ON \
  -DQUILLMAR_WERROR=ON -DQUILLMAR_SANITIZE=OFF -DQUILLMAR_FUZZ=OFF -DQUILLMAR_STATIC_LIBC=OFF
cmake --build build -j"$jobs" --target quillmar_e2e_tests quillmar_post_e2e_tests

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUILLMAR_TESTS=OFF -DQUILLMAR_STAND_IN_SIGNER=ON -DQUILLMAR_WERROR=ON
cmake --build build-windows -j"$jobs"

# The unit tests of the Windows platform files, with GoogleTest built from
# its sources by the compilers of the posix thread model, in a directory of
# their own so that the programs above keep the default compilers.
cmake -S . -B build-windows-unit -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUILLMAR_MINGW_THREADS=posix -DQUILLMAR_TESTS=OFF -DQUILLMAR_WINDOWS_UNIT_TESTS=ON -DQUILLMAR_WERROR=ON
cmake --build build-windows-unit -j"$jobs" --target quillmar_windows_unit_tests

# Each program runs on its own: it may import Windows' DLLs, none of the
# MinGW runtime's (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll).
for exe in build-windows/quillmar.exe build-windows/tools/quillmar-gpg.exe \
           build-windows/tools/quillmar-verify.exe build-windows/tools/quillmar-control.exe \
           build-windows/tools/quillmar-post.exe build-windows/stand_in_signer.exe \
           build-windows/stand-in-gpg/gpg.exe build-windows/stand-in-verify/quillmar-verify.exe; do
  if x86_64-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name: lib'; then
    echo "run.sh: $exe needs a MinGW runtime DLL" >&2
    exit 1
  fi
done

# The zip for Windows users, as doc/windows.md makes it (there in a build
# directory of its own).
tests/install/check.sh --zip build-windows quillmar quillmar-gpg quillmar-verify quillmar-control quillmar-post

# Wine reads the arguments it hands a Windows program, and the names of
# files, in the character set of the locale: UTF-8, in which the tests write
# names in any script.
export LC_ALL=C.UTF-8

# A Wine prefix of its own, made once; no Mono or Gecko installer, no
# debugging output mixed into what the program writes.
export WINEPREFIX="$root/build-windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's own start-up messages go to a log, shown only when it fails.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run.sh: creating the Wine prefix $WINEPREFIX"
  mkdir -p "$root/build-windows"
  if ! { wineboot --init && wineserver --wait; } >"$root/build-windows/wineboot.log" 2>&1; then
    cat "$root/build-windows/wineboot.log" >&2
    echo "run.sh: wineboot failed" >&2
    exit 1
  fi
fi

# One wineserver for the whole suite. Left to itself, the server exits a
# few seconds after its last client, and a run that starts just as it
# exits loses its connection ("wine client error ... Connection reset by
# peer") and prints nothing.
wineserver --persistent
trap 'wineserver --kill 2>/dev/null || true' EXIT

# The sandboxes of the end-to-end tests: the programs examine every
# directory from the root down to what they trust, and Wine shows a
# directory others may write (such as /tmp, sticky bit or not) as one in
# which everyone may rename and delete. Every Unix directory above them
# must be writable by no one else.
sandboxes="$root/build-windows/sandboxes"
mkdir -p "$sandboxes"
chmod 755 "$sandboxes"

status=0
unit_report=()
if [ -n "${QUILLMAR_WINDOWS_UNIT_REPORT:-}" ]; then
  unit_report=("--gtest_output=xml:Z:$QUILLMAR_WINDOWS_UNIT_REPORT")
fi
# A directory others may write, which the path check's test expects refused.
open_directory="$root/build-windows-unit/open-directory"
mkdir -p "$open_directory"
chmod 777 "$open_directory"
QUILLMAR_WINDOWS_OPEN_DIRECTORY="Z:${open_directory//\//\\}" \
  wine build-windows-unit/tests/windows/quillmar_windows_unit_tests.exe "${unit_report[@]}" || status=$?

# Under Wine a program now and then fails to start or to show its output
# (seen in about one whole run of test.sh in three, never twice in a row in
# the same test). So the tests that failed run once more, alone, and count
# as passed only when that second run passes; the first run's failures stay
# in the log above, and the names of the tests that needed a second run are
# printed, and marked in the report. A suite that ends without a report
# (the test program itself failed) fails.
# runs_under_wine REPORT PROGRAM [ARGUMENTS...]
runs_under_wine() {
  local report=$1
  shift
  "$@" "--gtest_output=xml:$report" && return 0
  [ -s "$report" ] || return 1
  local again
  again=$(python3 tests/windows/second_run.py --failed "$report")
  [ -n "$again" ] || return 1
  echo "run.sh: running again, alone, the tests that failed under Wine: $again"
  "$@" "--gtest_filter=$again" "--gtest_output=xml:$report.second" || true
  local passed
  if passed=$(python3 tests/windows/second_run.py "$report" "$report.second"); then
    echo "run.sh: passed on their second run under Wine: ${passed//$'\n'/ }"
    return 0
  fi
  return 1
}

with_programs=(env QUILLMAR_E2E_PLATFORM=windows QUILLMAR_E2E_RUNNER=wine QUILLMAR_E2E_SANDBOXES="$sandboxes")
runs_under_wine "${QUILLMAR_WINDOWS_REPORT:-$root/build-windows/e2e-report.xml}" "${with_programs[@]}" \
  QUILLMAR_E2E_BIN="$root/build-windows/quillmar.exe" \
  QUILLMAR_E2E_SIGNER="$root/build-windows/stand_in_signer.exe" \
  QUILLMAR_E2E_GPG_ADAPTER="$root/build-windows/tools/quillmar-gpg.exe" \
  QUILLMAR_E2E_VERIFY="$root/build-windows/tools/quillmar-verify.exe" \
  QUILLMAR_E2E_CONTROL="$root/build-windows/tools/quillmar-control.exe" \
  QUILLMAR_E2E_POST="$root/build-windows/tools/quillmar-post.exe" \
  QUILLMAR_E2E_STAND_IN_GPG="$root/build-windows/stand-in-gpg/gpg.exe" \
  build/tests/quillmar_e2e_tests || status=1

# quillmar-post.exe: the tests of quillmar-post that run wherever it runs,
# Cyrus nntpd among them (as root), the articles signed by this machine's build
# and judged by the stand-in verifier, there being no GnuPG under Wine.
runs_under_wine "${QUILLMAR_WINDOWS_POST_REPORT:-$root/build-windows/post-report.xml}" "${with_programs[@]}" \
  QUILLMAR_E2E_POST="$root/build-windows/tools/quillmar-post.exe" \
  QUILLMAR_E2E_STAND_IN_VERIFY="$root/build-windows/stand-in-verify/quillmar-verify.exe" \
  build/tests/quillmar_post_e2e_tests --gtest_filter='PostAnywhere*' || status=1
exit "$status"
