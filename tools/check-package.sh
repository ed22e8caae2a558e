#!/bin/sh
# Checks the Debian package that tools/package.sh wrote: its exact file list, its dependencies,
# the desktop entry and the AppStream metadata as the validators see them, every manual page as
# man renders it, and lintian. Prints what is wrong and fails; silent when all is well.
#
#   tools/check-package.sh dist/kovrin_1.0_amd64.deb
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
fi
deb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "$deb: $*" >&2
  status=1
}

id=io.github.kovrin.kovrin
{
  echo usr/bin/kovrin
  echo usr/bin/kovrin-convert
  echo "usr/share/applications/$id.desktop"
  for size in 16 22 24 32 48 64 128 256; do
    echo "usr/share/icons/hicolor/${size}x$size/apps/$id.png"
  done
  echo "usr/share/metainfo/$id.metainfo.xml"
  echo usr/share/man/man1/kovrin.1.gz
  echo usr/share/man/man1/kovrin-convert.1.gz
  echo usr/share/man/ja/man1/kovrin.1.gz
  echo usr/share/man/ja/man1/kovrin-convert.1.gz
  echo usr/share/doc/kovrin/copyright
  echo usr/share/doc/kovrin/changelog.gz
} | LC_ALL=C sort >"$work/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p' | LC_ALL=C sort >"$work/files"
diff -u "$work/expected" "$work/files" >"$work/difference" || fail "files differ from the list: $(cat "$work/difference")"

# The libraries the programs link, found by dpkg-shlibdeps, and what the window needs besides.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-translations-l10n fonts-ipafont-gothic; do
  echo "$depends" | tr ',|' '\n\n' | grep -q "^ *$needed\( \|$\)" || fail "does not depend on $needed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for size in 16 22 24 32 48 64 128 256; do
  shown=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
  [ "$shown" = "${size}x$size" ] || fail "the ${size}x$size icon is $shown"
done
report=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net --pedantic --no-color "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate failed: $report"
if echo "$report" | grep -q '^[EWIP]: '; then fail "appstreamcli validate: $report"; fi
for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/ja/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed on $page"
  [ -z "$warnings" ] || fail "man --warnings ${page#"$root"/}: $warnings"
done
# Every tag counts, info included; as root lintian says it should not run as root.
lintian --display-info --fail-on error,warning,info "$deb" >"$work/lintian" 2>&1 || fail "lintian failed"
grep -v '^running with root privileges' "$work/lintian" >"$work/tags" || true
[ ! -s "$work/tags" ] || fail "lintian: $(cat "$work/tags")"
exit $status
