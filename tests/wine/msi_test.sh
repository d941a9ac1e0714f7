#!/usr/bin/env bash
# The Windows installer as an administrator deploys it, in a Wine prefix made afresh inside a
# rig's pc namespace (a wineserver started there answers with the namespace's interfaces):
#
#   msi_test.sh BUILD_DIR VERSION
#
# A silent install puts the zip's very folder into Program Files, a Start-menu shortcut and an
# installed-apps entry; the program started from that folder probes the namespace's interfaces
# that carry IPv4 addresses and no others; the installer of a higher version, made here from the
# same tree, leaves one installed copy; and a silent uninstall leaves the prefix as it was.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
build=$1 version=$2
rig=$(cd "$(dirname "$0")/../system" && pwd)/rig.sh
fail() { echo "FAIL: $*"; exit 1; }

if [[ $EUID -ne 0 ]] || ! "$rig" check; then
    echo "skipped: the rig needs root and network namespaces"
    exit 77
fi
[[ -n ${DISPLAY:-} ]] || fail "no display: CTest runs this test under xvfb-run"

id="$$-msi"
pc="maro-pc-$id"
work=$(mktemp -d /tmp/maro-msi.XXXXXX)
prefix=$work/prefix
product_name="Maro AccessPoint Configurator"
folder="$prefix/drive_c/Program Files/Maro AP Configurator"
in_pc() { ip netns exec "$pc" "$@"; }
# Wine in the namespace with nothing of this machine's environment, without address space
# randomization (see wine-run.in); winemenubuilder would copy the shortcut into the desktop's
# menus, outside the prefix.
in_wine() {
    in_pc setarch "$(uname -m)" --addr-no-randomize \
        env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" \
        XAUTHORITY="${XAUTHORITY:-}" WINEPREFIX="$prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' "$@"
}
cleanup() {
    if [[ -e /run/netns/$pc ]]; then in_wine wineserver -k 2>/dev/null || true; fi
    "$rig" down "$id" || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The zip and the MSI of this version from one run of CPack, and an MSI of a higher version.
higher=${version%.*}.$((${version##*.} + 1))
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 &&
    cpack --config "$build/CPackConfig.cmake" -G External -R "$higher" -B "$work/higher" \
        >>"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
msi=$work/package/maro-ap-configurator-$version-win64.msi
higher_msi=$work/higher/maro-ap-configurator-$higher-win64.msi
[[ -f $msi && -f $higher_msi ]] || fail "cpack built $(ls "$work/package" "$work/higher")"
unzip -q "$work/package/maro-ap-configurator-$version-win64.zip" -d "$work/unpacked"
zip_folder=$work/unpacked/maro-ap-configurator-$version-win64

"$rig" up "$id"
"$rig" extra "$id" 2
mkdir "$work/home"
in_wine wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot: $(cat "$work/wineboot.log")"

# The prefix's files and registry, once its server has ended and written the registry out. The
# registry without the keys' time stamps, "\\" as "/", and without Wine's description of the
# hardware, which it rewrites whenever its display driver or its network starts.
snapshot() {
    in_wine wineserver -w
    (cd "$prefix" && find drive_c | LC_ALL=C sort) >"$work/$1.files"
    sed -E -e '/^#time=/d' -e 's/^(\[.*\]) [0-9]+$/\1/' -e 's|\\\\|/|g' \
        "$prefix"/{system,user,userdef}.reg |
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
            !/^\[(System\/CurrentControlSet\/(Control\/Class|Control\/Video|Enum)|Software\/(Wow6432Node\/)?Microsoft\/Windows NT\/CurrentVersion\/NetworkCards)[]\/]/' \
            >"$work/$1.registry"
}

# One "PRODUCT_CODE VERSION PUBLISHER" line per installed-apps entry of the program.
entries() {
    awk -v name="\"DisplayName\"=\"$product_name\"" 'BEGIN { RS = ""; FS = "\n" }
        $1 ~ /^\[Software\/Microsoft\/Windows\/CurrentVersion\/Uninstall\// && index($0, name) {
            key = $1; sub(/.*\//, "", key); sub(/\]$/, "", key)
            version = publisher = "-"
            for (i = 2; i <= NF; i++) {
                if ($i ~ /^"DisplayVersion"=/) { version = $i; sub(/^[^=]*="/, "", version); sub(/"$/, "", version) }
                if ($i ~ /^"Publisher"=/) { publisher = $i; sub(/^[^=]*="/, "", publisher); sub(/"$/, "", publisher) }
            }
            print key, version, publisher
        }' "$work/$1.registry"
}

# What an installation of VERSION must hold: the zip's folder, one shortcut to the program with
# its icon, one installed-apps entry with the version, the publisher and the icon.
check_installed() {
    local snapshot=$1 expected_version=$2
    diff -r "$zip_folder" "$folder" >"$work/diff" || fail "the installed folder is not the zip's: $(cat "$work/diff")"
    # Windows puts a per-machine shortcut into the all-users Start menu; Wine into the user's.
    mapfile -t shortcuts < <(grep -E "/Start Menu/Programs/$product_name\.lnk$" "$work/$snapshot.files")
    ((${#shortcuts[@]} == 1)) || fail "not one shortcut: ${shortcuts[*]}"
    # A link holds its target as the names of the path's parts, its working folder and its
    # icon as paths: in UTF-16, each after a count that strings may take for a character.
    local link=$prefix/${shortcuts[0]}
    strings -el "$link" >"$work/link"
    grep -qxF 'MaroAPConfigurator.exe' "$work/link" &&
        grep -qF 'C:\Program Files\Maro AP Configurator\' "$work/link" ||
        fail "the shortcut does not start the program in its folder: $(cat "$work/link")"
    mapfile -t found < <(entries "$snapshot")
    ((${#found[@]} == 1)) || fail "not one installed-apps entry: ${found[*]}"
    read -r product_code installed_version publisher <<<"${found[0]}"
    [[ $installed_version == "$expected_version" && $publisher == "Lumivar by Dravona" ]] ||
        fail "the installed-apps entry reads: ${found[0]}"
    # Windows Installer keeps the product's icon (ARPPRODUCTICON) for the list and the shortcut.
    local icon="C:\\windows\\Installer\\$product_code\\maro.ico"
    grep -qixF "\"ProductIcon\"=\"${icon//\\//}\"" "$work/$snapshot.registry" ||
        fail "the product registers no icon $icon"
    grep -qiF "$icon" "$work/link" || fail "the shortcut has not the icon $icon"
    cmp -s "$prefix/drive_c/windows/Installer/$product_code/maro.ico" "$zip_folder/maro.ico" ||
        fail "$icon is not maro.ico"
}

snapshot before
in_wine wine msiexec /i "Z:${msi//\//\\}" /qn || fail "the silent install failed"
snapshot installed
check_installed installed "$version"

# Started from its folder, as the shortcut does, the program probes pc1 and pc2 (pc0 has no IPv4
# address) and nothing of this machine's.
in_wine sh -c 'cd "$1" && WINEQT_FORCE_STDERR_LOGGING=1 exec wine MaroAPConfigurator.exe' sh \
    "$folder" >"$work/program.log" 2>&1 &
program=$!
for _ in $(seq 100); do
    [[ $(grep -c '"show", "config"' "$work/program.log") -ge 2 ]] && break
    sleep 0.2
done
in_wine wineserver -k || true
wait "$program" 2>/dev/null || true
probed=$(tr -d '\r' <"$work/program.log" | sed -n 's/^\[.*"show", "config", "\([^"]*\)"\]$/\1/p' |
    sort | tr '\n' ' ')
[[ $probed == "pc1 pc2 " ]] || fail "the program probed '$probed': $(cat "$work/program.log")"

in_wine wine msiexec /i "Z:${higher_msi//\//\\}" /qn || fail "the upgrade failed"
snapshot upgraded
check_installed upgraded "$higher"

in_wine wine msiexec /x "$product_code" /qn || fail "the silent uninstall failed"
snapshot after
# Nothing of the program is left: no file, shortcut, key or value. Windows Installer keeps
# its own folder and the empty keys it files products under.
left=$(diff "$work/before.files" "$work/after.files" | grep '^[<>]' |
    grep -vxF '> drive_c/windows/Installer' || true)
[[ -z $left ]] || fail "installing and removing changed files: $left"
left=$(diff "$work/before.registry" "$work/after.registry" | grep '^[<>]' |
    grep -vE '^> (\[[^]]*/Installer/[^]]*\])?$' || true)
[[ -z $left ]] || fail "installing and removing changed the registry: $left"
left=$(grep -iF -e maro -e lumivar -e "${product_code//[\{\}]/}" "$work/after.registry" || true)
[[ -z $left ]] || fail "the registry still names the program: $left"

echo "msi test passed: $(stat -c %s "$msi") bytes; installed, started, upgraded to $higher, removed"
