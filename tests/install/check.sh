#!/usr/bin/env bash
# Installs the build into a staging directory and builds the Debian package,
# then checks that both hold every program with its manual page, that the
# pages render without a warning, and that the package depends on gnupg.
# Usage: check.sh BUILD_DIR PROGRAM...
set -euo pipefail
build=$1
shift
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$stage/usr" >/dev/null
for program in "$@"; do
  [ -x "$stage/usr/bin/$program" ] || fail "bin/$program not installed"
  page="$stage/usr/share/man/man1/$program.1"
  [ -f "$page" ] || fail "manual page $program.1 not installed"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
done
for doc in quillmar.ini newgroup.article rmgroup.article checkgroups.article; do
  [ -f "$stage/usr/share/doc/quillmar/$doc" ] || fail "share/doc/quillmar/$doc not installed"
done

(cd "$build" && cpack -G DEB -B "$stage/package" >/dev/null)
deb=$(ls "$stage"/package/quillmar_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = quillmar ] || fail "package name is not quillmar"
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )gnupg(,|$| )' || fail "package does not depend on gnupg"
listing=$(dpkg-deb -c "$deb")
for program in "$@"; do
  grep -q " ./usr/bin/$program\$" <<<"$listing" || fail "package lacks usr/bin/$program"
  grep -q " ./usr/share/man/man1/$program.1" <<<"$listing" || fail "package lacks $program.1"
done
echo "install check: ${*} installed and packaged"
