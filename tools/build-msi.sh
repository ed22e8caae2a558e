#!/bin/sh
# Builds Kovrin's Windows installer from packaging/windows/kovrin.wxs with wixl and msibuild
# (msitools), for tools/package.sh windows and for the installer's check, which builds a higher
# version to upgrade to:
#
#   tools/build-msi.sh VERSION FILES_DIR OUTPUT.msi
#
# FILES_DIR holds kovrin.exe, kovrin-convert.exe and readme.txt, as they are shipped. Each version
# has a product code of its own, always the same for the same version, so a rebuilt package of
# an installed version is recognised as that version rather than installed beside it.
set -eu
if [ $# -ne 3 ]; then
  echo "usage: $0 VERSION FILES_DIR OUTPUT.msi" >&2
  exit 2
fi
version=$1
files=$2
output=$3
root=$(cd "$(dirname "$0")/.." && pwd)

product=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.NAMESPACE_URL, "urn:kovrin:msi:" + sys.argv[1])).upper())' "$version")
# wixl takes the sources' paths relative to the folder it runs in.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$(cd "$files" && pwd)" "$work/files"
ln -s "$root/app/icons/kovrin.ico" "$work/kovrin.ico"
# wixl writes every string in the code page of the language WINDOWS_LANGUAGE names (Japanese
# text fails to convert otherwise, and wixl crashes) but marks the database with none; msibuild
# then marks it as code page 932 and the package's language as Japanese, so every Windows reads
# the shortcuts' names as they are written.
printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
(
  cd "$work"
  WINDOWS_LANGUAGE=ja wixl -a x64 -D Version="$version" -D ProductCode="$product" -D Files=files \
    -D Icon=kovrin.ico -o kovrin.msi "$root/packaging/windows/kovrin.wxs"
  WINDOWS_LANGUAGE=ja msibuild kovrin.msi -i _ForceCodepage.idt -s "Kovrin $version" "Kovrin developers" "x64;1041"
)
mv "$work/kovrin.msi" "$output"
