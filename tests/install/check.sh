#!/usr/bin/env bash
# Checks the installation and the packages.
#
# check.sh BUILD_DIR PROGRAM...
#   Installs the Linux build into a staging directory, and builds the Debian
#   package exactly as the README says (a Release build of its own without
#   the tests, then cpack -G DEB in it), then checks that both hold every program with its compressed
#   manual page (whose SEE ALSO names every other program), the README with
#   the documents of doc/ beside it and server-keyring.sh, that the pages render without a warning, that the package
#   depends on gnupg and carries the copyright file and the changelog, that
#   the installed quillmar points at the installed sample settings, and
#   that lintian -I --pedantic finds nothing in it.
# check.sh --zip BUILD_DIR PROGRAM...
#   Makes the zip of the Windows build (cpack -G ZIP) and checks that its one
#   folder holds every program's .exe, the sample quillmar.ini with CR LF
#   line ends naming quillmar-gpg.exe, the example articles, the README with
#   the documents of doc/ in doc/, and the LICENSE, and nothing else.
set -euo pipefail
zip=false
if [ "${1:-}" = --zip ]; then
  zip=true
  shift
fi
build=$1
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }
examples=(newgroup.article rmgroup.article checkgroups.article)
documents=()
for document in "$source_dir"/doc/*.md; do documents+=("doc/$(basename "$document")"); done
[ ${#documents[@]} -gt 0 ] || fail "no document in $source_dir/doc"

if $zip; then
  (cd "$build" && cpack -G ZIP -B "$stage/package" >/dev/null)
  archive=$(ls "$stage"/package/quillmar-*.zip)
  folder=$(basename "$archive" .zip)
  mkdir "$stage/unpacked"
  (cd "$stage/unpacked" && cmake -E tar xf "$archive")
  expected=()
  for program in "$@"; do expected+=("$folder/$program.exe"); done
  expected+=("$folder/quillmar.ini" "$folder/README.md" "$folder/LICENSE")
  for doc in "${examples[@]}" "${documents[@]}"; do expected+=("$folder/$doc"); done
  found=$(cd "$stage/unpacked" && find . -type f | sed 's|^\./||' | sort)
  [ "$found" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
    fail "the zip holds"$'\n'"$found"$'\n'"instead of"$'\n'"$(printf '%s\n' "${expected[@]}" | sort)"
  ini=$stage/unpacked/$folder/quillmar.ini
  grep -q $'^pgp_path quillmar-gpg.exe\r$' "$ini" || fail "quillmar.ini does not name quillmar-gpg.exe"
  [ "$(grep -c $'\r$' "$ini")" = "$(wc -l <"$ini")" ] || fail "quillmar.ini has a line without CR LF"
  [ "$(tr -d '\r' <"$ini")" = "$(sed 's/^pgp_path quillmar-gpg$/&.exe/' "$source_dir/examples/quillmar.ini")" ] ||
    fail "quillmar.ini differs from examples/quillmar.ini by more than the signer's name"
  for file in README.md LICENSE "${examples[@]/#/examples/}"; do
    cmp -s "$stage/unpacked/$folder/$(basename "$file")" "$source_dir/$file" ||
      fail "$(basename "$file") in the zip differs from $file"
  done
  for file in "${documents[@]}"; do
    cmp -s "$stage/unpacked/$folder/$file" "$source_dir/$file" || fail "$file in the zip differs from $file"
  done
  echo "install check: ${*} zipped in $folder"
  exit 0
fi

cmake --install "$build" --prefix "$stage/usr" >/dev/null
for program in "$@"; do
  [ -x "$stage/usr/bin/$program" ] || fail "bin/$program not installed"
  page="$stage/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "manual page $program.1.gz not installed"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  # Each page sends the reader on to every other program's.
  see_also=$(MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^SEE ALSO/,$p' | tr -s ' \n' ' ')
  for other in "$@"; do
    [ "$other" = "$program" ] || [[ $see_also == *" $other(1),"* || $see_also == *" $other(1) "* ]] ||
      fail "SEE ALSO of $program(1) does not name $other(1)"
  done
done
for doc in quillmar.ini "${examples[@]}" README.md copyright changelog.gz; do
  [ -f "$stage/usr/share/doc/quillmar/$doc" ] || fail "share/doc/quillmar/$doc not installed"
done
for file in "${documents[@]}" examples/server-keyring.sh; do
  cmp -s "$stage/usr/share/doc/quillmar/$(basename "$file")" "$source_dir/$file" ||
    fail "share/doc/quillmar/$(basename "$file") is not $file"
done
# Without a quillmar.ini, the installed quillmar names the sample installed with it.
mkdir "$stage/work"
cp "$source_dir/examples/newgroup.article" "$stage/work/"
cause=$(cd "$stage/work" && { "$stage/usr/bin/quillmar" newgroup.article signed 2>&1 >/dev/null || true; })
[ "$cause" = "quillmar.exe: there is no quillmar.ini in the working directory $stage/work; copy the sample $stage/usr/share/doc/quillmar/quillmar.ini there." ] ||
  fail "without quillmar.ini the installed quillmar says: $cause"

# lintian judges the package users build, so the package is built as the
# README's Install section builds it, not from the tests' build.
release=$stage/build-release
cmake -S "$source_dir" -B "$release" -DCMAKE_BUILD_TYPE=Release -DQUILLMAR_TESTS=OFF >/dev/null
cmake --build "$release" -j"${QUILLMAR_JOBS:-2}" >/dev/null
(cd "$release" && cpack -G DEB >/dev/null)
deb=$(ls "$release"/quillmar_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = quillmar ] || fail "package name is not quillmar"
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )gnupg(,|$| )' || fail "package does not depend on gnupg"
if [[ " $* " == *" quillmar-post "* ]]; then
  dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libssl3([ ,]|$)' || fail "package does not depend on libssl3"
fi
listing=$(dpkg-deb -c "$deb")
for program in "$@"; do
  grep -q " ./usr/bin/$program\$" <<<"$listing" || fail "package lacks usr/bin/$program"
  grep -q " ./usr/share/man/man1/$program.1.gz\$" <<<"$listing" || fail "package lacks $program.1.gz"
done
for doc in copyright changelog.gz README.md server-keyring.sh "${documents[@]#doc/}"; do
  grep -q " ./usr/share/doc/quillmar/$doc\$" <<<"$listing" || fail "package lacks usr/share/doc/quillmar/$doc"
done
# The changelog's latest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/quillmar/changelog.gz | gzip -dc | head -1 |
  grep -q "^quillmar ($version) " || fail "the changelog's latest entry is not version $version"

command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
# Every tag lintian knows, down to the informational and pedantic ones. The
# package's overrides may pass over only the tags that cannot be helped
# (packaging/lintian-overrides gives the reasons): fortify functions that no
# call can use. lintian's warning about running as root is not a tag.
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/lintian/overrides/quillmar)
others=$(grep -v -e '^#' -e '^$' -e '^quillmar: hardening-no-fortify-functions ' <<<"$overrides" || true)
[ -z "$others" ] || fail "the lintian overrides pass over more than they give reasons for:"$'\n'"$others"
findings=$(lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$findings" ] || fail "lintian -I --pedantic reports:"$'\n'"$findings"
echo "install check: ${*} installed and packaged; lintian -I --pedantic finds nothing"
