#!/usr/bin/env bash
# Builds quillmar and runs every test: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and where MinGW-w64 and
# Wine are installed, the end-to-end tests once more against quillmar.exe.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DQUILLMAR_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DQUILLMAR_WERROR=ON -DQUILLMAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# quillmar.exe, cross-built with MinGW-w64, under Wine: where both are installed.
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null; then
  tests/windows/run.sh
else
  echo "test.sh: x86_64-w64-mingw32-g++ or wine missing; the Windows suite did not run" >&2
fi
