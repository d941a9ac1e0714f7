#!/usr/bin/env bash
# Runs the Windows build's end-to-end test under Wine inside a rig's pc namespace, with one of
# two netsh.exe stand-ins (Wine's own is a stub):
#
#   e2e.sh TEST_EXE WINE_RUN WINE_PREFIX relay RELAY_EXE LINUX_NETSH
#       RELAY_EXE hands every command to LINUX_NETSH; the whole job, Connect to AP included
#   e2e.sh TEST_EXE WINE_RUN WINE_PREFIX model MODEL_EXE KERNEL_SCRIPT LOCALE
#       MODEL_EXE behaves as Windows' own netsh, through KERNEL_SCRIPT, in the display language
#       of LOCALE (en_US or de_DE); its tests run with the access point's DHCP server, then
#       those named WithoutServer once it has ended
#
# The test gets a Wine prefix of its own, copied from WINE_PREFIX: a wineserver serves one
# prefix, and one started outside the namespace would answer with the host's interfaces. The pc
# namespace also gets an interface whose name goes beyond ASCII. The host's addresses must be
# the same after.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
test_exe=$1 wine_run=$2 source_prefix=$3 mode=$4 netsh_exe=$5
rig=$(cd "$(dirname "$0")/../system" && pwd)/rig.sh

if [[ $EUID -ne 0 ]] || ! "$rig" check; then
    echo "skipped: the rig needs root and network namespaces"
    exit 77
fi
[[ -n ${DISPLAY:-} ]] || { echo "no display: run under xvfb-run, as scripts/check-windows does" >&2; exit 1; }
case $mode in
relay)
    linux_netsh=$6
    [[ -x $linux_netsh ]] || { echo "no Linux netsh at $linux_netsh" >&2; exit 1; }
    ;;
model) kernel_script=$6 locale=$7 ;;
*) echo "e2e.sh: unknown mode $mode" >&2; exit 2 ;;
esac

id="$$-wine"
pc="maro-pc-$id"
work=$(mktemp -d /tmp/maro-wine-e2e.XXXXXX)
prefix=$work/prefix
in_pc() { ip netns exec "$pc" "$@"; }
cleanup() {
    if [[ -e /run/netns/$pc ]]; then
        in_pc env WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    fi
    "$rig" down "$id" || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

host_addresses() { ip -o address show | sort; }
host_before=$(host_addresses)

"$rig" up "$id"
cp -a "$source_prefix" "$prefix"
cp "$netsh_exe" "$prefix/drive_c/windows/system32/netsh.exe"
# Windows looks for a program in the folder of the one that starts it first: the test runs from
# a folder of its own, so that no other netsh.exe of the build comes before the stand-in.
mkdir "$prefix/drive_c/e2e"
cp "$test_exe" "$prefix/drive_c/e2e/"
test_exe=$prefix/drive_c/e2e/$(basename "$test_exe")

# add_beyond_ascii NAME PEER ADDRESS: an interface whose name goes beyond ASCII, with ADDRESS.
add_beyond_ascii() {
    in_pc ip link add "$1" type veth peer name "$2"
    in_pc ip link set "$2" up
    in_pc ip link set "$1" up
    in_pc ip address add "$3" dev "$1"
}

# Wine's browser hand-off runs a stand-in that fetches the page with curl. The caller registers
# it in the prefix (register_browser) once its Wine runs inside the namespace.
make_browser() {
    mkdir "$work/browser-home"
    cat > "$work/browser" <<'SCRIPT'
#!/bin/sh
home=$(dirname "$0")/browser-home
printf '%s' "$1" > "$home/given.tmp"
curl -s --max-time 10 "$1" > "$home/page"
mv "$home/given.tmp" "$home/given"
SCRIPT
    chmod +x "$work/browser"
}

# register_browser RUN_WINE: RUN_WINE runs a Windows program of the prefix in the namespace.
register_browser() {
    "$1" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$work/browser" /f >/dev/null
}

run_model() {
    # The name holds what the DHCP probe looks for, so its heading must not be taken for a
    # DHCP line, whatever code page the report is in.
    add_beyond_ascii DNSdhcpé DNSpeeré 10.79.0.1/24
    mkdir "$prefix/drive_c/netsh-model"
    make_browser
    # Wine takes the display language and its OEM code page from the locale, and decodes the
    # kernel's interface names with its character set: the locale is built for the test, so
    # glibc knows it without one installed.
    mkdir "$work/locale"
    localedef -i "$locale" -f UTF-8 "$work/locale/$locale.UTF-8"
    run_wine() {
        in_pc env LOCPATH="$work/locale" LC_ALL="$locale.UTF-8" MARO_NETSH_MODEL_KERNEL="$kernel_script" \
            MARO_NETSH_MODEL_STATE='C:\netsh-model' MARO_NETSH_MODEL_LOCALE="$locale" \
            MARO_E2E_BROWSER_HOME="Z:$work/browser-home" MARO_WINE_RUN_PREFIX="$prefix" \
            WINEDLLOVERRIDES='netsh.exe=n;mscoree,mshtml=' "$wine_run" "$@"
    }
    register_browser run_wine
    run_wine "$test_exe" --gtest_color=no --gtest_filter='WindowsNetshModel.*'
    # The access point as it comes new or reset: its page, and no DHCP server.
    "$rig" stop-dhcp "$id"
    run_wine "$test_exe" --gtest_color=no --gtest_filter='*WindowsNetshModelWithoutServer*'
}

run_relay() {
    add_beyond_ascii pé1 pépeer 10.78.0.1/24
    make_browser

    # The Linux netsh behind the relay keeps its run state in a /run of this test's own, so that
    # none is left in the host's.
    mkdir "$work/run"
    run_wine() {
        in_pc unshare --mount --propagation slave sh -c 'mount --bind "$1" /run && shift && exec "$@"' \
            sh "$work/run" env MARO_E2E_BROWSER_HOME="${MARO_E2E_BROWSER_HOME:-}" MARO_WINE_RUN_PREFIX="$prefix" MARO_LINUX_NETSH="$linux_netsh" \
            WINEDLLOVERRIDES='netsh.exe=n;mscoree,mshtml=' "$wine_run" "$@"
    }
    register_browser run_wine
    MARO_E2E_BROWSER_HOME="Z:$work/browser-home" run_wine "$test_exe" --gtest_color=no \
        --gtest_filter=WindowsEndToEnd.TheWholeJobOnTheRigsInterfacesOnly
    # The access point goes away; the kernel forgets that it answered a moment ago.
    ip netns exec "maro-ap-$id" ip address del 192.168.188.253/24 dev ap0
    in_pc ip neighbour flush dev pc0
    run_wine "$test_exe" --gtest_color=no --gtest_filter=WindowsEndToEnd.AccessPointGone
    # The access point comes back at another address of its subnet.
    "$rig" move-ap "$id" 192.168.188.1/24
    MARO_E2E_BROWSER_HOME="Z:$work/browser-home" run_wine "$test_exe" --gtest_color=no \
        --gtest_filter=WindowsEndToEnd.AccessPointMovedWithinTheSubnet
    # The kernel took the address the Windows program gave the interface beyond ASCII.
    in_pc ip -4 -o address show dev pé1 | grep -qF ' 10.78.0.2/24 ' ||
        { echo "the kernel has no 10.78.0.2 on pé1" >&2; exit 1; }
}

"run_$mode"
[[ $(host_addresses) == "$host_before" ]] || { echo "the host's addresses changed" >&2; exit 1; }
