#!/usr/bin/env bash
# Runs the Windows build's end-to-end test under Wine inside a rig's pc namespace:
#
#   e2e.sh TEST_EXE RELAY_EXE LINUX_NETSH WINE_RUN WINE_PREFIX
#
# The test gets a Wine prefix of its own, copied from WINE_PREFIX: a wineserver serves one
# prefix, and one started outside the namespace would answer with the host's interfaces. In it,
# RELAY_EXE becomes netsh.exe (Wine's own is a stub) and hands every command to LINUX_NETSH, and
# Wine's browser hand-off runs a stand-in that fetches the page with curl. The pc namespace also
# gets an interface whose name goes beyond ASCII. The host's addresses must be the same after.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
test_exe=$1 relay=$2 linux_netsh=$3 wine_run=$4 source_prefix=$5
rig=$(cd "$(dirname "$0")/../system" && pwd)/rig.sh

if [[ $EUID -ne 0 ]] || ! "$rig" check; then
    echo "skipped: the rig needs root and network namespaces"
    exit 77
fi
[[ -x $linux_netsh ]] || { echo "no Linux netsh at $linux_netsh: build build/ci first" >&2; exit 1; }
[[ -n ${DISPLAY:-} ]] || { echo "no display: run under xvfb-run, as scripts/check-windows does" >&2; exit 1; }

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
in_pc ip link add pé1 type veth peer name pépeer
in_pc ip link set pépeer up
in_pc ip link set pé1 up
in_pc ip address add 10.78.0.1/24 dev pé1

cp -a "$source_prefix" "$prefix"
cp "$relay" "$prefix/drive_c/windows/system32/netsh.exe"
mkdir "$work/browser-home"
cat > "$work/browser" <<'SCRIPT'
#!/bin/sh
home=$(dirname "$0")/browser-home
printf '%s' "$1" > "$home/given.tmp"
curl -s --max-time 10 "$1" > "$home/page"
mv "$home/given.tmp" "$home/given"
SCRIPT
chmod +x "$work/browser"

run_wine() {
    in_pc env MARO_E2E_BROWSER_HOME="${MARO_E2E_BROWSER_HOME:-}" MARO_WINE_RUN_PREFIX="$prefix" MARO_LINUX_NETSH="$linux_netsh" \
        WINEDLLOVERRIDES='netsh.exe=n;mscoree,mshtml=' "$wine_run" "$@"
}
run_wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$work/browser" /f >/dev/null
MARO_E2E_BROWSER_HOME="Z:$work/browser-home" run_wine "$test_exe" --gtest_color=no \
    --gtest_filter=WindowsEndToEnd.TheWholeJobOnTheRigsInterfacesOnly
# The access point goes away; the kernel forgets that it answered a moment ago.
ip netns exec "maro-ap-$id" ip address del 192.168.188.253/24 dev ap0
in_pc ip neighbour flush dev pc0
run_wine "$test_exe" --gtest_color=no --gtest_filter=WindowsEndToEnd.AccessPointGone

# The kernel took the address the Windows program gave the interface beyond ASCII, and the
# host's own interfaces are as they were.
in_pc ip -4 -o address show dev pé1 | grep -q ' 10\.78\.0\.2/24 ' ||
    { echo "the kernel has no 10.78.0.2 on pé1" >&2; exit 1; }
[[ $(host_addresses) == "$host_before" ]] || { echo "the host's addresses changed" >&2; exit 1; }
