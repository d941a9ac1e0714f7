#!/usr/bin/env bash
# Builds the Debian package and its debugging symbols package from a finished build tree, has
# lintian check both (no error, no warning), checks what they hold, unpacks the program into a
# scratch root and starts it there: once without root (it must hand itself to pkexec and open
# nothing) and as root in network namespaces of its own (it must open its window with the logo
# from its installed data directory, and run the netsh of its package).
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "needs root (unshare, setpriv); skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/package/maro-ap-configurator_*.deb)
dbgsym=$(echo "$work"/package/maro-ap-configurator-dbgsym_*.ddeb)
[[ -f $deb && -f $dbgsym ]] || fail "cpack built $(ls "$work/package")"

lintian --fail-on error,warning --display-info "$deb" "$dbgsym" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian failed"; }
! grep -E '^[EW]:' "$work/lintian.log" || fail "lintian reports errors or warnings"
# Its programs are hardened and stripped as Debian builds its own.
! grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian.log" ||
    fail "lintian finds programs not built or stripped as Debian's are"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
helpers=./usr/libexec/maro-ap-configurator
for file in ./usr/bin/maro-ap-configurator "$helpers/netsh" "$helpers/netsh-dhcp-event" \
    ./usr/share/maro-ap-configurator/maro.ico ./usr/share/maro-ap-configurator/maro_logo.png \
    ./usr/share/applications/maro-ap-configurator.desktop \
    ./usr/share/metainfo/com.maro.apconfigurator.metainfo.xml \
    ./usr/share/icons/hicolor/256x256/apps/maro-ap-configurator.png \
    ./usr/share/polkit-1/actions/com.maro.apconfigurator.policy \
    ./usr/share/man/man1/maro-ap-configurator.1.gz \
    ./usr/share/man/man8/maro-ap-configurator-netsh.8.gz \
    ./usr/share/doc/maro-ap-configurator/copyright \
    ./usr/share/doc/maro-ap-configurator/changelog.Debian.gz; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
# netsh is the package's own helper, not a command in everyone's PATH.
! grep -E '/(s?bin)/netsh' "$work/contents" || fail "netsh is installed into a command directory"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libsystemd0 udhcpc pkexec xdg-utils; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[[ $depends != *libnl* ]] || fail "Depends names libnl, which netsh carries itself: $depends"

root=$work/root
dpkg -x "$deb" "$root"

# netsh starts for every command the window runs: it loads nothing but libc, and looks for
# nothing along a run path.
for helper in netsh netsh-dhcp-event; do
    dynamic=$(readelf -d "$root/usr/libexec/maro-ap-configurator/$helper")
    needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | sort | tr '\n' ' ')
    [[ $needed == "ld-linux-x86-64.so.2 libc.so.6 " || $needed == "libc.so.6 " ]] ||
        fail "$helper needs $needed"
    ! grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" || fail "$helper has a run path"
done
program=$root/usr/bin/maro-ap-configurator

# The licence in the copyright file is the one of LICENSE, word for word.
# The text is the paragraph that starts with its own "License: Expat" line.
awk 'text; $0 == "License: Expat" && previous == "" { text = 1 } { previous = $0 }' \
    "$root/usr/share/doc/maro-ap-configurator/copyright" | sed 's/^ //; s/^\.$//' >"$work/licence"
sed '1,/^Copyright (c) /d' "$source_dir/LICENSE" | sed '1{/^$/d}' | diff - "$work/licence" ||
    fail "the copyright file's licence differs from LICENSE"

# Each program is stripped, and the symbols package holds its debugging information under
# its build ID, where gdb looks for it.
dpkg -x "$dbgsym" "$work/dbgsym"
for binary in "$program" "$root/usr/libexec/maro-ap-configurator/netsh" \
    "$root/usr/libexec/maro-ap-configurator/netsh-dhcp-event"; do
    [[ $(file -b "$binary") == *", stripped"* ]] || fail "$binary is not stripped"
    id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')
    symbols=$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    readelf -S "$symbols" | grep -F .debug_info >/dev/null ||
        fail "no debugging information for $binary"
done
grep -qF ">/usr/bin/maro-ap-configurator<" \
    "$root/usr/share/polkit-1/actions/com.maro.apconfigurator.policy" ||
    fail "the polkit action does not name the installed program"
desktop-file-validate "$root/usr/share/applications/maro-ap-configurator.desktop" ||
    fail "invalid .desktop file"

# What software centres read: valid AppStream metadata, its launchable the package's .desktop
# file, and its newest release the changelog's newest version, of the day that entry was made.
metainfo=$root/usr/share/metainfo/com.maro.apconfigurator.metainfo.xml
{ appstreamcli validate --no-net "$metainfo" && appstreamcli validate-tree --no-net "$root"; } \
    >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli finds the metadata invalid"; }
! grep -E '^ *[EW]:' "$work/appstream.log" || fail "appstreamcli reports errors or warnings"
grep -qF '<launchable type="desktop-id">maro-ap-configurator.desktop</launchable>' "$metainfo" ||
    fail "the metadata does not launch the package's .desktop file"
changelog=$source_dir/packaging/changelog
newest_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
newest_version=${newest_version#*:}
# The entry's day as it was written, in its own time zone.
read -r _ day month year _ <<<"$(dpkg-parsechangelog -l "$changelog" -S Date)"
newest_date=$(date -d "$day $month $year" +%F)
release=$(grep -m 1 -F '<release ' "$metainfo")
[[ $release == *"version=\"${newest_version%-*}\" date=\"$newest_date\""* ]] ||
    fail "the newest release is $release, the changelog's ${newest_version%-*} of $newest_date"

# Not elevated: exactly one request to pkexec for the installed program, status 0, no window.
mkdir -m 777 "$work/asked"
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> %q/asked/pkexec\n' "$work" >"$work/bin/pkexec"
chmod 755 "$work/bin/pkexec"
setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH="$work/bin:/usr/bin:/bin" HOME=/nonexistent "$program" ||
    fail "the unelevated start did not end with status 0"
[[ $(tail -n 1 "$work/asked/pkexec") == "$program" ]] ||
    fail "pkexec was not asked for the installed program: $(cat "$work/asked/pkexec")"

# Elevated: the window opens with the logo, found in the installed data directory although
# the program runs from /. The logo's blue is counted on a screenshot; without the file the
# window must still open, with no blue.
logo_pixels() {
    unshare -n xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
        cd / && "$1" 2>/dev/null & sleep 3
        import -window root "$2"
        kill $!' sh "$program" "$work/shot.png"
    convert "$work/shot.png" -fuzz 3% -fill black +opaque '#1b5fa8' -fill white \
        -opaque '#1b5fa8' -format '%[fx:round(mean*w*h)]' info:
}
with_logo=$(logo_pixels)
((with_logo > 500)) || fail "the installed program showed no logo ($with_logo logo pixels)"
rm "$root/usr/share/maro-ap-configurator/maro_logo.png"
without_logo=$(logo_pixels)
((without_logo < 50)) || fail "logo pixels without the logo file: $without_logo"

# Elevated, the window runs the netsh of its package for each interface, ahead of any other
# netsh on PATH. Both are stand-ins that write down their arguments; the interface they are
# asked about is one end of a veth pair in a network namespace of this test's own.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> %q/asked/netsh\n' "$work" \
    >"$root/usr/libexec/maro-ap-configurator/netsh"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> %q/asked/other-netsh\n' "$work" >"$work/bin/netsh"
chmod 755 "$work/bin/netsh"
unshare -n sh -c '
    ip link add probe0 type veth peer name probe1 && ip address add 10.9.8.7/24 dev probe0 &&
        ip link set probe0 up || exit 1
    cd / && PATH="$3:$PATH" QT_QPA_PLATFORM=offscreen "$1" 2>/dev/null &
    for _ in $(seq 50); do [ -s "$2" ] && break; sleep 0.2; done
    kill $!' sh "$program" "$work/asked/netsh" "$work/bin" || fail "cannot start in a namespace"
grep -qxF "interface ip show config probe0" "$work/asked/netsh" 2>/dev/null ||
    fail "the window did not ask the package's netsh about probe0"
[[ ! -e $work/asked/other-netsh ]] ||
    fail "the window ran another netsh: $(cat "$work/asked/other-netsh")"

echo "package test passed: $(basename "$deb"), logo pixels $with_logo, then $without_logo"
