#!/usr/bin/env bash
# Builds the Windows zip from a finished build tree, checks what it holds, and starts the program
# from the unpacked folder in a Wine prefix made afresh, in network and mount namespaces of its
# own where the folders of this machine's Qt and mingw runtime are hidden: whatever the program
# loads must come from the zip or from Windows itself. The window must open with its logo, and
# every plugin Qt loads must be one of the folder's.
# Usage: package_test.sh BUILD_DIR VERSION HIDDEN_DIR...
set -euo pipefail
build=$1
version=$2
shift 2
hidden=("$@")
[[ $(id -u) -eq 0 ]] || { echo "needs root (unshare, mount); skipped"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
[[ -n ${DISPLAY:-} ]] || fail "no display: CTest runs this test under xvfb-run"

work=$(mktemp -d)
prefix=$work/prefix
cleanup() {
    if [[ -d $prefix ]]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
name=maro-ap-configurator-$version-win64
[[ -f $work/package/$name.zip ]] || fail "cpack built $(ls "$work/package")"
unzip -q "$work/package/$name.zip" -d "$work/unpacked"
folder=$work/unpacked/$name
[[ -d $folder ]] || fail "the zip holds $(ls "$work/unpacked"), not one folder $name"

# The program, Qt, its plugins, mingw's runtime, the images, the licence and, in licenses/, the
# licences of the rest: nothing else.
expected=(LICENSE.txt MaroAPConfigurator.exe Qt6Core.dll Qt6Gui.dll Qt6Network.dll Qt6Widgets.dll
    imageformats/qico.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll maro.ico
    maro_logo.png platforms/qwindows.dll styles/qwindowsvistastyle.dll)
(cd "$folder" && find . -type f | sed 's|^\./||' | grep -v '^licenses/' | LC_ALL=C sort) \
    >"$work/contents"
printf '%s\n' "${expected[@]}" | LC_ALL=C sort | diff - "$work/contents" ||
    fail "the folder holds other files than expected"

# The licences of Qt and mingw's runtime, and every licence text they name by its Debian path.
notices=$folder/licenses
for file in README.txt Qt.txt LGPL-3.txt GPL-3.txt; do
    [[ -s $notices/$file ]] || fail "licenses/$file is missing"
done
grep -qF "LGPL-3" "$notices/Qt.txt" || fail "licenses/Qt.txt is not Qt's copyright file"
qt_version=$(dpkg-query --show --showformat='${Version}' libqt6core6)
grep -qF "qt6-base/$qt_version/" "$notices/README.txt" ||
    fail "licenses/README.txt does not say where Qt's source $qt_version is"
! grep -qF "@" "$notices/README.txt" || fail "licenses/README.txt has an unfilled field"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    package=$(dpkg-query --search "$(realpath -ms "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")" |
        sed 's/:.*//')
    [[ -s $notices/$package.txt ]] || fail "no licence for $dll ($package)"
    grep -qF "  $package.txt" "$notices/README.txt" || fail "README.txt does not name $package"
done
while read -r text; do
    [[ -s $notices/$text.txt ]] || fail "licenses/$text.txt, which a notice names, is missing"
done < <(grep -oh --exclude=README.txt '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]' \
    "$notices"/*.txt | sed 's|.*/||' | sort -u)

# Every program and library is stripped of its symbols and debugging information.
objdump=x86_64-w64-mingw32-objdump
mapfile -t binaries < <(grep -E '\.(exe|dll)$' "$work/contents")
for binary in "${binaries[@]}"; do
    "$objdump" -t "$folder/$binary" | grep -qx 'no symbols' || fail "$binary has a symbol table"
    ! "$objdump" -h "$folder/$binary" | grep -qF ' .debug_' || fail "$binary has debugging sections"
done
# Address space layout randomisation with high-entropy addresses, and no execution of data.
characteristics=$("$objdump" -p "$folder/MaroAPConfigurator.exe" |
    sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$characteristics" || fail "MaroAPConfigurator.exe lacks $flag"
done

# The version resource Explorer shows, and the icon with every size of maro.ico (windres writes
# each size as an octal escape, 256 as 0).
x86_64-w64-mingw32-windres -i "$folder/MaroAPConfigurator.exe" -O rc >"$work/resources.rc"
for line in "FILEVERSION ${version//./, }, 0" "VALUE \"ProductVersion\", \"$version\"" \
    'VALUE "ProductName", "Maro AccessPoint Configurator"' \
    'VALUE "CompanyName", "Lumivar by Dravona"' \
    'VALUE "OriginalFilename", "MaroAPConfigurator.exe"'; do
    grep -qF "$line" "$work/resources.rc" || fail "the version resource lacks: $line"
done
icon_sizes=
while read -r octal; do
    size=$((8#$octal))
    if ((size == 0)); then size=256; fi
    icon_sizes+="$size "
done < <(sed -n 's/.*"\\\([0-7]*\)\\[0-7]*\\000\\000", [0-9]*, [0-9]*,.*/\1/p' "$work/resources.rc")
ico_sizes=$(identify -format '%w ' "$folder/maro.ico")
[[ -n $ico_sizes && $icon_sizes == "$ico_sizes" ]] ||
    fail "the program's icon has the sizes $icon_sizes, maro.ico $ico_sizes"

# A new prefix, made and used inside the namespaces with only the folder's own libraries to be
# found: no WINEPATH, no Qt variable, the build machine's Qt and mingw folders hidden. Wine runs
# without address space randomization (see wine-run.in).
mkdir "$work/home"
title='Maro AP Configurator V1 - Lumivar by Dravona'
setarch "$(uname -m)" --addr-no-randomize \
    env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' \
    unshare -n -m bash -c '
        set -eu
        work=$1 exe=$2 title=$3
        shift 3
        for folder in "$@"; do mount -t tmpfs -o ro tmpfs "$folder"; done
        wineboot --init >"$work/wineboot.log" 2>&1
        cd "$work"
        # Wine names a library it cannot find; Qt names every plugin it loads.
        WINEDEBUG=-all,err+module WINEQT_DEBUG_PLUGINS=1 WINEQT_FORCE_STDERR_LOGGING=1 \
            wine "$exe" >"$work/program.log" 2>&1 &
        for _ in $(seq 600); do
            xwininfo -root -tree | grep -qF "\"$title\"" && break
            sleep 0.2
        done
        # Until the logo is drawn: the logo blue of maro_logo.png counted on a screenshot.
        for _ in $(seq 300); do
            import -window root "$work/shot.png"
            convert "$work/shot.png" -fuzz 3% -fill black +opaque "#1b5fa8" -fill white \
                -opaque "#1b5fa8" -format "%[fx:round(mean*w*h)]" info: >"$work/logo-pixels"
            [ "$(cat "$work/logo-pixels")" -gt 500 ] && break
            sleep 0.2
        done
        # Until Qt has named the three plugins in its log, which trails the window.
        for _ in $(seq 300); do
            [ "$(grep -c "loaded library" "$work/program.log")" -ge 3 ] && break
            sleep 0.2
        done
        xwininfo -root -tree >"$work/windows"
        # The program and the server of the prefix end here, if they have not already.
        wineserver -k || true
        wait || true' sh "$work" "$folder/MaroAPConfigurator.exe" "$title" "${hidden[@]}" ||
    fail "the run in the namespaces failed: $(cat "$work"/wineboot.log "$work"/program.log)"

grep -qF "\"$title\"" "$work/windows" ||
    fail "the window did not open: $(cat "$work/program.log")"
logo_pixels=$(cat "$work/logo-pixels")
((logo_pixels > 500)) || fail "the window showed no logo ($logo_pixels logo pixels)"

# Each library the folder's programs and plugins import is in the folder or is one of the
# system's: those Wine's new prefix provides, and the API sets (api-ms-win-*) that Windows'
# loader maps to them itself.
for binary in "${binaries[@]}"; do
    for dll in $("$objdump" -p "$folder/$binary" | sed -n 's/^\tDLL Name: //p'); do
        grep -qixF "$dll" <(sed 's|.*/||' "$work/contents") || [[ ${dll,,} == api-ms-win-* ]] ||
            [[ -n $(find "$prefix/drive_c/windows/system32" -maxdepth 1 -iname "$dll") ]] ||
            fail "$binary imports $dll, which neither the folder nor Windows has"
    done
done

# Qt loaded its platform, style and ico plugins, every one of them from the folder.
loaded=$(tr -d '\r' <"$work/program.log" | sed -n 's/^qt\.core\.library: "\(.*\)" loaded library$/\1/p')
folder_in_wine=Z:$folder
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll; do
    grep -qixF "$folder_in_wine/$plugin" <<<"$loaded" ||
        fail "Qt did not load $plugin from the folder: $(cat "$work/program.log")"
done
! grep -viF "$folder_in_wine/" <<<"$loaded" || fail "Qt loaded plugins from elsewhere"

echo "package test passed: $name.zip, $(stat -c %s "$work/package/$name.zip") bytes," \
    "$(du -sb "$folder" | cut -f1) bytes unpacked, $logo_pixels logo pixels"
