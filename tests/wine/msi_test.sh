#!/usr/bin/env bash
# The Windows installer as an administrator deploys it, in a Wine prefix made afresh inside a
# rig's pc namespace (a wineserver started there answers with the namespace's interfaces):
#
#   msi_test.sh BUILD_DIR VERSION [signed]
#
# A silent install puts the zip's very folder into Program Files, a Start-menu shortcut and an
# installed-apps entry; the program started from that folder probes the namespace's interfaces
# that carry IPv4 addresses and no others; the installer of a higher version, made here from the
# same tree, leaves one installed copy; and a silent uninstall leaves the prefix as it was.
#
# The packages are unsigned as the build makes them by default; with "signed", CPack signs them
# as a release is signed, with a certificate and time stamps from a service made here, and the
# program and the installers must carry signatures of that certificate, time-stamped.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
build=$1 version=$2 signing=${3:-unsigned}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
rig=$source_dir/tests/system/rig.sh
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

"$rig" up "$id"
"$rig" extra "$id" 2

# Signed, with a throw-away code-signing certificate whose key a password locks, and time stamps
# from a service of the test's own: busybox's httpd on the loopback of the pc namespace, which
# answers each request through `openssl ts` with a certificate of its own. CPack gets the
# certificate and the service as the build's settings would give them, the password in the
# environment only, and runs in the pc namespace to reach the service.
signing_options=()
if [[ $signing == signed ]]; then
    keys=$work/keys tsa=$work/keys/tsa
    mkdir -p "$tsa/cgi-bin"
    cert=$keys/cert.pem key=$keys/key.pem
    export MARO_SIGN_PASSWORD="pass $$ word"
    openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=Maro test signing $$" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
        -keyout "$key" -passout env:MARO_SIGN_PASSWORD -out "$cert" 2>"$work/openssl.log" &&
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Maro test time stamps $$" \
            -addext "keyUsage=critical,digitalSignature" \
            -addext "extendedKeyUsage=critical,timeStamping" \
            -keyout "$tsa/key.pem" -out "$tsa/cert.pem" 2>>"$work/openssl.log" ||
        fail "openssl: $(cat "$work/openssl.log")"
    cat >"$tsa/tsa.cnf" <<EOF
[tsa]
default_tsa = test
[test]
serial = $tsa/serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
ess_cert_id_alg = sha256
EOF
    cat >"$tsa/cgi-bin/tsa" <<EOF
#!/bin/sh
cd "$tsa" && head -c "\$CONTENT_LENGTH" >query.tsq || exit 1
printf 'Content-Type: application/timestamp-reply\r\n\r\n'
exec openssl ts -reply -config tsa.cnf -signer cert.pem -inkey key.pem -queryfile query.tsq \\
    -out /dev/stdout 2>>reply.log
EOF
    chmod 755 "$tsa/cgi-bin/tsa"
    in_pc busybox httpd -f -p 127.0.0.1:8318 -h "$tsa" &
    tsa_server=$!
    for _ in $(seq 600); do
        in_pc curl -s -o /dev/null http://127.0.0.1:8318/ && break
        sleep 0.1
    done
    signing_options=(-D "CPACK_MARO_SIGN_CERT=$cert" -D "CPACK_MARO_SIGN_KEY=$key"
        -D "CPACK_MARO_SIGN_TIMESTAMP_URL=http://127.0.0.1:8318/cgi-bin/tsa")
fi

# The zip and the MSI of this version from one run of CPack, and an MSI of a higher version
# into the same folder, where CPack keeps the program it has signed for the first.
higher=${version%.*}.$((${version##*.} + 1))
in_pc cpack --config "$build/CPackConfig.cmake" "${signing_options[@]}" -B "$work/package" \
    >"$work/cpack.log" 2>&1 &&
    in_pc cpack --config "$build/CPackConfig.cmake" "${signing_options[@]}" -G External \
        -R "$higher" -B "$work/package" >>"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
if [[ $signing == signed ]]; then
    kill "$tsa_server"
    wait "$tsa_server" 2>/dev/null || true
fi
msi=$work/package/maro-ap-configurator-$version-win64.msi
higher_msi=$work/package/maro-ap-configurator-$higher-win64.msi
[[ -f $msi && -f $higher_msi ]] || fail "cpack built $(ls "$work/package")"
unzip -q "$work/package/maro-ap-configurator-$version-win64.zip" -d "$work/unpacked"
zip_folder=$work/unpacked/maro-ap-configurator-$version-win64

# Each signature is SHA-256, of the certificate made here, and time-stamped by the service;
# unsigned, there is none. The program in the MSI is the zip's, as the installation below shows.
for file in "$zip_folder/MaroAPConfigurator.exe" "$msi" "$higher_msi"; do
    if [[ $signing == signed ]]; then
        osslsigncode verify -CAfile "$cert" -TSA-CAfile "$tsa/cert.pem" -in "$file" \
            >"$work/verify.log" 2>&1 &&
            grep -qE '^Message digest algorithm +: SHA256 *$' "$work/verify.log" &&
            grep -qF "Subject: /CN=Maro test signing $$" "$work/verify.log" &&
            grep -qxF 'Timestamp Server Signature verification: ok' "$work/verify.log" ||
            fail "$file is not signed with the certificate and time-stamped: $(cat "$work/verify.log")"
    elif osslsigncode extract-signature -in "$file" -out "$work/signature" >/dev/null 2>&1; then
        fail "$file is signed, although the build names no certificate"
    fi
done
if [[ $signing == signed ]]; then
    ! grep -qF "$MARO_SIGN_PASSWORD" "$work/cpack.log" || fail "cpack logged the password"
    # The other form of the certificate: a PKCS#12 file with the key, given to the signing
    # script alone, on a copy of the program as the build left it, unsigned, under a relative
    # name that starts with "-", which no command may take for an option.
    openssl pkcs12 -export -in "$cert" -inkey "$key" -passin env:MARO_SIGN_PASSWORD \
        -passout env:MARO_SIGN_PASSWORD -out "$keys/cert.p12" 2>"$work/openssl.log" ||
        fail "openssl pkcs12: $(cat "$work/openssl.log")"
    cp "$build/bin/MaroAPConfigurator.exe" "$keys/-copy.exe"
    (cd "$keys" && MARO_SIGN_CERT=cert.p12 "$source_dir/packaging/sign.sh" "Copy" -copy.exe) \
        >"$work/sign.log" 2>&1 ||
        fail "sign.sh with a PKCS#12 file: $(cat "$work/sign.log")"
    osslsigncode verify -CAfile "$cert" -in "$keys/-copy.exe" >"$work/verify.log" 2>&1 &&
        grep -qE '^\s*Text description: Copy$' "$work/verify.log" ||
        fail "the copy is not signed with the PKCS#12 file: $(cat "$work/verify.log")"
    [[ ! -e $keys/-copy.exe.signed ]] || fail "sign.sh left -copy.exe.signed behind"
fi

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

# Started from its folder, as the shortcut does, the program probes pc0 (up with a link, without
# an IPv4 address yet), pc1 and pc2, and nothing of this machine's.
in_wine sh -c 'cd "$1" && WINEQT_FORCE_STDERR_LOGGING=1 exec wine MaroAPConfigurator.exe' sh \
    "$folder" >"$work/program.log" 2>&1 &
program=$!
for _ in $(seq 600); do
    [[ $(grep -c '"show", "config"' "$work/program.log") -ge 3 ]] && break
    sleep 0.2
done
in_wine wineserver -k || true
wait "$program" 2>/dev/null || true
probed=$(tr -d '\r' <"$work/program.log" | sed -n 's/^\[.*"show", "config", "\([^"]*\)"\]$/\1/p' |
    sort | tr '\n' ' ')
[[ $probed == "pc0 pc1 pc2 " ]] || fail "the program probed '$probed': $(cat "$work/program.log")"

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

echo "msi test passed, $signing: $(stat -c %s "$msi") bytes; installed, started, upgraded to $higher, removed"
