#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, checks what it holds, unpacks it into
# a scratch root and starts the installed program there: once without root (it must hand
# itself to pkexec and open nothing) and once as root in a network namespace of its own under
# Xvfb (it must open its window with the logo from its installed data directory).
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
[[ $(id -u) -eq 0 ]] || { echo "needs root (unshare, setpriv); skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/package/*.deb)

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for file in ./usr/bin/maro-ap-configurator ./usr/bin/netsh ./usr/bin/netsh-dhcp-event \
    ./usr/share/maro-ap-configurator/maro.ico ./usr/share/maro-ap-configurator/maro_logo.png \
    ./usr/share/applications/maro-ap-configurator.desktop \
    ./usr/share/icons/hicolor/256x256/apps/maro-ap-configurator.png \
    ./usr/share/polkit-1/actions/com.maro.apconfigurator.policy; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libnl-route-3-200 libsystemd0 udhcpc pkexec xdg-utils; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/maro-ap-configurator
grep -qF ">/usr/bin/maro-ap-configurator<" \
    "$root/usr/share/polkit-1/actions/com.maro.apconfigurator.policy" ||
    fail "the polkit action does not name the installed program"
desktop-file-validate "$root/usr/share/applications/maro-ap-configurator.desktop" ||
    fail "invalid .desktop file"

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

echo "package test passed: $(basename "$deb"), logo pixels $with_logo, then $without_logo"
