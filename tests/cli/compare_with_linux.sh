#!/bin/sh
# kovrin-convert.exe against the Linux kovrin-convert: both convert the same randomised sources
# (the markup cases of the engine's reference comparison, the first of them also with LF and CR
# line ends, and UTF-8 cases as they are, after a byte order mark and in UTF-16) with the same
# options, Japanese title and style sheet texts and the text's rewriting (escape, links, ruby) in
# each encoding among them, and every save file must hold the same
# bytes. The documents are thrown away, so neither waits for the disk (--no-sync).
#
#   compare_with_linux.sh LINUX_KOVRIN_CONVERT KOVRIN_CONVERT_EXE CASE_WRITER_EXE WINE_RUNNER WINE_PREFIX
set -u
linux=$1
windows=$2
writer=$3
runner=$4
prefix=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$runner" "$prefix" "$writer" "$work/cases" 120 20261215 || { echo "cannot write the cases" >&2; exit 1; }

passed=0
failed=0
set_number=0
compare() {  # OPTIONS...
  set_number=$((set_number + 1))
  for side in linux windows; do
    mkdir -p "$work/$side/$set_number"
    cp "$work/cases/"*.txt "$work/$side/$set_number/"
  done
  (cd "$work/linux/$set_number" && "$linux" -f --no-sync "$@" case*.txt rewriting-*.txt) || echo "Linux run $set_number: status $?" >&2
  (cd "$work/windows/$set_number" && "$runner" "$prefix" "$windows" -f --no-sync "$@" case*.txt rewriting-*.txt) ||
    echo "Windows run $set_number: status $?" >&2
  for expected in "$work/linux/$set_number/"*.html; do
    name=$(basename "$expected")
    if cmp -s "$expected" "$work/windows/$set_number/$name"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAILED: options $* on $name" >&2
    fi
  done
  [ -e "$work/linux/$set_number/case000.html" ] || { failed=$((failed + 1)); echo "FAILED: no documents for $*" >&2; }
}

compare
compare --no-frame
compare --no-p
compare --no-br --title 'Notes' --css main.css
compare --no-p --no-br --charset shift_jis --title '日本語の題 😀 ～ ①髙' --css 'ｽﾀｲﾙ\a.css' --escape --links --ruby
compare --charset euc-jp --title '春と修羅 ¥100 〜−‖ 한' --css 'ﾃｷｽﾄ.css' --ruby
compare --charset iso-2022-jp --title '羅生門 ﾃｷｽﾄ €' --css '様式.css' --escape --ruby
compare --charset none --no-frame --no-br
compare --charset utf-8 --title '吾輩は猫である 😀' --css 'ｽﾀｲﾙ.css' --links --ruby
compare --charset auto --no-p --title '見つけた文字コード ①' --css '様式.css'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
