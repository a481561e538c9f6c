#!/usr/bin/env bash
# Checks the resources of a Windows program of the build, read with wrestool
# (icoutils) on Linux: the icon group with the app's icon at 16 to 256
# pixels, version information naming the product and the project's version,
# and an application manifest with the UTF-8 code page (and, for the app, per
# monitor DPI awareness version 2 and the common controls of version 6).
#   check_windows_resources.sh PROGRAM.exe VERSION PRODUCT cli|app
set -euo pipefail
exe=$1 version=$2 product=$3 kind=$4
name=$(basename "$exe")
failures=0
fail() { echo "$name: $*" >&2; failures=$((failures + 1)); }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

list=$(wrestool -l "$exe")
echo "$list"
grep -q -- "--type=14 --name='IDI_ICON1' .*type=group_icon" <<<"$list" || fail "no icon group IDI_ICON1"
grep -q -- "--type=16 .*type=version" <<<"$list" || fail "no version resource"
grep -q -- "--type=24 --name=1 " <<<"$list" || fail "no application manifest (type 24, name 1)"

# The icon: every size the app's icon is drawn at.
wrestool -x --type=14 --name=IDI_ICON1 "$exe" >"$tmp/icon.ico"
sizes=$(icotool -l "$tmp/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ] || fail "icon sizes are '$sizes'"

# The version information: its texts are UTF-16, each ended by a zero; a
# value follows its key (after the zeros that align it and the header words
# of the entry, which end up before the key).
wrestool -x --raw --type=16 "$exe" >"$tmp/version.res"
texts=$(iconv -f UTF-16LE -t UTF-8 -c <"$tmp/version.res" | tr '\0' '\n' | grep -av '^$')
value() { grep -a -A1 "$1\$" <<<"$texts" | sed -n 2p; }
[ "$(value ProductName)" = "$product" ] || fail "ProductName is '$(value ProductName)', not '$product'"
[ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion is '$(value ProductVersion)', not '$version'"
[ "$(value FileVersion)" = "$version" ] || fail "FileVersion is '$(value FileVersion)', not '$version'"
[ "$(value OriginalFilename)" = "$name" ] || fail "OriginalFilename is '$(value OriginalFilename)'"
[ -n "$(value CompanyName)" ] || fail "no CompanyName"
[ -n "$(value FileDescription)" ] || fail "no FileDescription"
# The fixed part holds the version as numbers: VS_FIXEDFILEINFO after its signature 0xFEEF04BD.
IFS=. read -r major minor patch _ <<<"$version"
fixed=$(od -An -tx1 -v "$tmp/version.res" | tr -d ' \n' | sed -n 's/.*bd04effe\(.\{32\}\).*/\1/p')
word() { echo $((16#${fixed:$1+2:2}${fixed:$1:2})); }
[ -n "$fixed" ] && [ "$(word 12).$(word 8).$(word 20)" = "$major.$minor.${patch:-0}" ] ||
  fail "the fixed file version is not $major.$minor.${patch:-0}"

# The manifest.
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
has() { grep -q -- "$1" <<<"$manifest" || fail "the manifest lacks $2"; }
has '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
  "the UTF-8 code page"
has 'requestedExecutionLevel level="asInvoker"' "asInvoker"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  has "supportedOS Id=\"{$os}\"" "supportedOS $os"
done
if [ "$kind" = app ]; then
  has '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2' \
    "per monitor DPI awareness v2"
  has 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "the common controls v6"
else
  grep -q dpiAware <<<"$manifest" && fail "a console program declares DPI awareness"
fi
# Well-formed XML: Windows refuses to start a program whose manifest is not.
xmllint --noout - <<<"$manifest" || fail "the manifest is no well-formed XML"
[ "$failures" = 0 ] || exit 1
echo "$name: icon (7 sizes), version $version of $product, manifest with the UTF-8 code page"
