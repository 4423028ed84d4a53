#!/usr/bin/env bash
# The .deb as a player gets it: made once by CPack from this build tree, unpacked into a fresh
# folder with dpkg -x and checked there: what apt needs to install it, the menu entry with its
# icons, the software centre's page, the manual page, the games server's connection module, and a game that wins all 96 flights from a folder far from the sources.
#   package_test.sh BUILD_DIR SOURCE_DIR ICON_SIZE...
set -euo pipefail
build=$1 source=$2
shift 2
sizes=("$@")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$dir/out" >"$dir/cpack.log" 2>&1 ||
  { cat "$dir/cpack.log" >&2; fail "cpack failed"; }
debs=("$dir"/out/skyrocket_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single skyrocket_*.deb among: $(ls "$dir/out")"
deb=${debs[0]}

# apt installs what Depends names: the libraries the program links, and the font it reads.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libsdl2-2.0-0 libstb0 fonts-dejavu-core; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$dir/root
dpkg -x "$deb" "$root"
game=$root/usr/bin/skyrocket
[ -x "$game" ] || fail "no usr/bin/skyrocket in the package"
version="skyrocket $(dpkg-deb --field "$deb" Version)"
[ "$("$game" --version)" = "$version" ] || fail "--version says '$("$game" --version)', the package $version"
# Nothing may lead the installed game back to this machine's source tree.
if grep -aqF "$source" "$game"; then fail "usr/bin/skyrocket names the source tree"; fi

# The desktop's menu: a valid entry that starts the installed program and finds its icon.
entry=$root/usr/share/applications/skyrocket.desktop
desktop-file-validate "$entry" || fail "skyrocket.desktop is not a valid desktop entry"
exec=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/bin/${exec%% *}" ] || fail "the entry starts '$exec', which the package does not hold"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in "${sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the ${size}x${size} icon is $(file -b "$png")"
done

# The software centre's page, named by the AppStream id the game's RATE US opens, for its entry.
metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfos[@]} -eq 1 ] && [ -f "${metainfos[0]}" ] || fail "no single metainfo file in usr/share/metainfo"
appstreamcli validate --no-net "${metainfos[0]}" >"$dir/metainfo.log" 2>&1 ||
  { cat "$dir/metainfo.log" >&2; fail "$(basename "${metainfos[0]}") does not validate"; }
grep -q '<launchable type="desktop-id">skyrocket.desktop</launchable>' "${metainfos[0]}" ||
  fail "the metainfo does not launch skyrocket.desktop"
appstream_id=$(basename "${metainfos[0]}" .metainfo.xml)
grep -q "<id>$appstream_id</id>" "${metainfos[0]}" || fail "the metainfo's id is not $appstream_id, its file's name"

# The manual page, written from the program's help.
page=$root/usr/share/man/man6/skyrocket.6.gz
zcat "$page" | grep -q '^\.TH SKYROCKET "6"' || fail "skyrocket.6.gz is not a section 6 manual page"
zcat "$page" | grep -q 'headless' || fail "the manual page lacks the options"

# The games server's connection is a module of the game's own, found from the installed program:
# a link through a port where no server listens fails for want of the server, not of the module.
[ -f "$root/usr/lib/skyrocket/skyrocket-http.so" ] || fail "no usr/lib/skyrocket/skyrocket-http.so in the package"
grep -Eq "(^|, )libcpp-httplib" <<<"$depends" || fail "Depends lacks the HTTP library the module links: $depends"
if "$game" account link ABCDE-FGHJK --games-url http://127.0.0.1:9 --data-dir "$dir/linked" 2>"$dir/link.err"; then
  fail "a link through no server succeeded"
fi
grep -q 'cannot reach http://127.0.0.1:9 (' "$dir/link.err" || fail "the link said: $(cat "$dir/link.err")"

# The levels travel inside the program: from another folder, without the sources, all 96 flights win.
mkdir "$dir/elsewhere"
cd "$dir/elsewhere"
env -u SKYROCKET_LEVELS "$game" levels verify >"$dir/verify.txt" 2>"$dir/verify.err" ||
  { cat "$dir/verify.err" >&2; fail "levels verify failed"; }
won=$(grep -Ec '^level [0-9]+ (EASY|NORMAL) won$' "$dir/verify.txt" || true)
[ "$won" -eq 96 ] || fail "$won of 96 flights won: $(grep -v ' won$' "$dir/verify.txt" | head -5)"
echo "package: $(basename "$deb") unpacked; 96 of 96 flights won from $(pwd)"
