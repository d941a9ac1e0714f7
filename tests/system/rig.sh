#!/usr/bin/env bash
# A throw-away network for system tests and manual runs: a "pc" and an "ap" network namespace
# joined by a veth pair. The ap side holds 192.168.188.253/24, a DHCP server for
# 192.168.188.100-150 and a web page on port 80. Every interface, address and process of it
# lives inside the two namespaces; the host's own network is never touched.
#
#   rig.sh check [nm|networkd]
#                       exit 0 when a rig (with nm: one with NetworkManager, with networkd: one
#                       with systemd-networkd) can be built here, otherwise say why on stderr
#   rig.sh up ID        build rig ID: namespaces maro-pc-ID (pc0 up, no IPv4 address) and
#                       maro-ap-ID (ap0 with the AP address, dnsmasq, busybox httpd)
#   rig.sh extra ID N   add N more interfaces pcK to the pc namespace, each up with 10.77.K.1/24
#                       and its peer apK in the ap namespace
#   rig.sh stop-web ID  end the web server; the address stays and port 80 refuses connections
#   rig.sh move-ap ID ADDR/PREFIX
#                       give the access point ADDR/PREFIX on ap0 in place of its IPv4 addresses
#                       there, with its web page served at ADDR (the DHCP server stays as it is)
#   rig.sh announce ID ADDR/PREFIX
#                       add ADDR/PREFIX to ap0 and announce it by one gratuitous ARP, as a
#                       device does that has just started
#   rig.sh dhcp ID SERVER [ARG...]
#                       replace the AP's DHCP server by the program SERVER, started in the ap
#                       namespace as: SERVER --interface ap0 --server AP --log LOG ARG...
#                       (LOG is /run/maro-rig/ID/dhcp.log, emptied first); a server started so
#                       before is ended first
#   rig.sh stop-dhcp ID end the AP's DHCP server, as on a new or reset access point; its address
#                       and web page stay
#   rig.sh nm ID [unmanaged | desktop [DHCP_TIMEOUT]]
#                       start a private system bus and NetworkManager inside rig ID's pc
#                       namespace, NM managing pc0 by DHCP; returns once pc0 holds a lease.
#                       With unmanaged, NM runs but leaves pc0 alone. With desktop, pc0's
#                       profile is the one NM makes itself (IPv4 and IPv6 auto, NM's default
#                       timeouts, or ipv4.dhcp-timeout DHCP_TIMEOUT seconds), and the command
#                       returns once NM is activating it, lease or not. The bus listens on
#                       /run/maro-rig/ID/bus/system_bus_socket.
#   rig.sh nm-restart ID keep-run|fresh-run
#                       end rig ID's NetworkManager and start it again, finding in /run what
#                       it left there (keep-run, as systemctl restart does) or nothing of it
#                       (fresh-run, as after a reboot); returns once pc0 holds a lease again
#   rig.sh networkd ID [dhcp]
#                       the same bus with systemd-networkd instead, managing pc0 with the
#                       static address 192.168.188.9/24; with dhcp, by DHCP=yes as a desktop's
#                       .network file has it, returning once networkd is configuring pc0 (with
#                       stop-dhcp first, it stays so)
#   rig.sh down ID      end every process in both namespaces and remove them; nothing to do
#                       for a rig that is not there
#   rig.sh sweep        tear down every rig whose owner process is gone
#
# ID is OWNER-TAG: OWNER is the pid of the process the rig belongs to, TAG letters and digits.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"

readonly STATE_ROOT=/run/maro-rig
readonly AP_ADDRESS=192.168.188.253
readonly DHCP_RANGE=192.168.188.100,192.168.188.150,255.255.255.0,5m
readonly PAGE_MARKER="Maro test access point"
readonly WAIT_TENTHS=300
readonly MAX_EXTRA=254
readonly NM_WAIT_TENTHS=900
readonly NETWORKD=/lib/systemd/systemd-networkd
readonly NETWORKD_ADDRESS=192.168.188.9/24

die() {
    printf 'rig.sh: %s\n' "$*" >&2
    exit 1
}

usage() {
    die "usage: rig.sh check [nm|networkd] | up ID | extra ID COUNT | stop-web ID" \
        "| move-ap ID ADDR/PREFIX | announce ID ADDR/PREFIX" \
        "| dhcp ID SERVER [ARG...] | stop-dhcp ID | nm ID [unmanaged | desktop [DHCP_TIMEOUT]]" \
        "| nm-restart ID keep-run|fresh-run" \
        "| networkd ID [dhcp] | down ID | sweep"
}

valid_id() {
    [[ $1 =~ ^[0-9]+-[A-Za-z0-9]+$ && ${#1} -le 40 ]]
}

require_id() {
    valid_id "$1" || die "bad rig id '$1' (expected OWNERPID-TAG)"
}

pc_ns() { printf 'maro-pc-%s' "$1"; }
ap_ns() { printf 'maro-ap-%s' "$1"; }
ns_exists() { [[ -e /run/netns/$1 ]]; }

require_netns() {
    [[ $EUID -eq 0 ]] || die "needs root"
    ip netns list >/dev/null || die "ip netns does not work here"
}

# Field 22 of /proc/PID/stat, the start time, tells a process from a later one with its pid.
start_time() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    read -ra fields <<<"${stat##*) }"
    printf '%s' "${fields[19]}"
}

owner_alive() {
    local id=$1 pid=${1%%-*} recorded
    [[ -d /proc/$pid ]] || return 1
    recorded=$(cat "$STATE_ROOT/$id/owner" 2>/dev/null || true)
    [[ -z $recorded || $recorded == "$(start_time "$pid")" ]]
}

# Retries a probe every tenth of a second, for at most WAIT_TRIES (default WAIT_TENTHS) tries.
wait_for() {
    local what=$1 tries=${WAIT_TRIES:-$WAIT_TENTHS} i
    shift
    for ((i = 0; i < tries; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    die "$what did not answer within $((tries / 10)) s"
}

# page_answers NS [ADDRESS]: whether the web page answers at ADDRESS (the AP address).
page_answers() {
    [[ $(ip netns exec "$1" curl -sf --noproxy '*' --max-time 1 "http://${2:-$AP_ADDRESS}/") == \
        *"$PAGE_MARKER"* ]]
}

valid_address_with_prefix() {
    [[ $1 =~ ^([0-9]{1,3}\.){3}[0-9]{1,3}/[0-9]{1,2}$ ]]
}

dhcp_listens() {
    [[ -n $(ip netns exec "$1" ss -Hlun 'sport = :67') ]]
}

web_closed() {
    [[ -z $(ip netns exec "$1" ss -Hltn 'sport = :80') ]]
}

ns_pids() {
    ip netns pids "$1" 2>/dev/null || true
}

no_pids_in() {
    [[ -z $(ns_pids "$1") ]]
}

signal_all_in() {
    local pids
    mapfile -t pids < <(ns_pids "$1")
    if [[ ${#pids[@]} -gt 0 ]]; then
        kill -s "$2" "${pids[@]}" 2>/dev/null || true
    fi
}

# Waits up to $2 tenths of a second for the namespace to hold no process.
settle() {
    local ns=$1 i
    for ((i = 0; i < $2; i++)); do
        if no_pids_in "$ns"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

remove_ns() {
    local ns=$1
    ns_exists "$ns" || return 0
    signal_all_in "$ns" TERM
    if ! settle "$ns" 30; then
        signal_all_in "$ns" KILL
        settle "$ns" "$WAIT_TENTHS" || die "processes of $ns do not end: $(ns_pids "$ns" | tr '\n' ' ')"
    fi
    # A concurrent teardown of the same rig may have removed it meanwhile.
    ip netns del "$ns" 2>/dev/null || ! ns_exists "$ns" || die "cannot remove namespace $ns"
}

cmd_check() {
    local tool probe="maro-pc-$$-check" tools=(ip ss dnsmasq busybox curl)
    [[ $EUID -eq 0 ]] || die "needs root"
    case ${1:-} in
    nm) tools+=(dbus-daemon NetworkManager nmcli unshare) ;;
    networkd)
        tools+=(busctl dbus-daemon unshare)
        [[ -x $NETWORKD ]] || die "systemd-networkd is not installed"
        ;;
    esac
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null || die "$tool is not installed"
    done
    busybox --list | grep -x httpd >/dev/null || die "busybox has no httpd applet"
    ip netns add "$probe" 2>/dev/null || die "cannot create network namespaces (ip netns add)"
    if ! ip netns exec "$probe" ip link set lo up 2>/dev/null; then
        ip netns del "$probe"
        die "cannot run programs in a network namespace (ip netns exec)"
    fi
    ip netns del "$probe"
}

cmd_up() {
    local id=$1 pc ap state
    require_id "$id"
    pc=$(pc_ns "$id")
    ap=$(ap_ns "$id")
    state=$STATE_ROOT/$id
    if ns_exists "$pc" || ns_exists "$ap" || [[ -e $state ]]; then
        die "rig $id exists already"
    fi
    building=$id
    trap 'cmd_down "$building"' EXIT
    trap 'exit 1' INT TERM HUP

    mkdir -p "$STATE_ROOT"
    mkdir "$state" "$state/www"
    start_time "${id%%-*}" >"$state/owner"
    printf '<!DOCTYPE html>\n<html><head><title>%s</title></head><body><h1>%s</h1></body></html>\n' \
        "$PAGE_MARKER" "$PAGE_MARKER" >"$state/www/index.html"

    ip netns add "$pc"
    ip netns add "$ap"
    ip link add pc0 netns "$pc" type veth peer name ap0 netns "$ap"
    ip -n "$pc" link set lo up
    ip -n "$pc" link set pc0 up
    ip -n "$ap" link set lo up
    # The access point answers ARP only on the port that holds its address, as a device with
    # one port does; a kernel by default answers for any of its addresses on every link.
    ip netns exec "$ap" sysctl -qw net.ipv4.conf.all.arp_ignore=1
    ip -n "$ap" addr add "$AP_ADDRESS/24" dev ap0
    ip -n "$ap" link set ap0 up

    if ! ip netns exec "$ap" dnsmasq --conf-file=/dev/null --port=0 \
        --interface=ap0 --bind-interfaces --dhcp-authoritative --no-ping \
        --dhcp-range="$DHCP_RANGE" \
        --dhcp-option=option:router,"$AP_ADDRESS" \
        --dhcp-option=option:dns-server,"$AP_ADDRESS" \
        --dhcp-leasefile="$state/leases" --pid-file="$state/dnsmasq.pid" \
        --log-facility="$state/dnsmasq.log" --log-dhcp \
        </dev/null >/dev/null 2>"$state/dnsmasq.err"; then
        cat "$state/dnsmasq.err" >&2
        die "dnsmasq did not start"
    fi
    ip netns exec "$ap" busybox httpd -f -p "$AP_ADDRESS:80" -h "$state/www" \
        </dev/null >"$state/httpd.log" 2>&1 &
    printf '%s\n' "$!" >"$state/httpd.pid"

    wait_for "the web page" page_answers "$ap"
    wait_for "the DHCP server" dhcp_listens "$ap"
    trap - EXIT INT TERM HUP
}

cmd_extra() {
    local id=$1 count=$2 pc ap k=1 added=0
    require_id "$id"
    [[ $count =~ ^[1-9][0-9]{0,2}$ ]] || die "bad interface count '$count'"
    pc=$(pc_ns "$id")
    ap=$(ap_ns "$id")
    if ! ns_exists "$pc" || ! ns_exists "$ap"; then
        die "no rig $id"
    fi
    while [[ $added -lt $count ]]; do
        [[ $k -le $MAX_EXTRA ]] || die "no room for more than $MAX_EXTRA extra interfaces"
        if ! ip -n "$pc" link show "pc$k" >/dev/null 2>&1; then
            ip link add "pc$k" netns "$pc" type veth peer name "ap$k" netns "$ap"
            ip -n "$pc" addr add "10.77.$k.1/24" dev "pc$k"
            ip -n "$pc" link set "pc$k" up
            ip -n "$ap" link set "ap$k" up
            added=$((added + 1))
        fi
        k=$((k + 1))
    done
}

cmd_stop_web() {
    local id=$1 ap pid
    require_id "$id"
    ap=$(ap_ns "$id")
    ns_exists "$ap" || die "no rig $id"
    pid=$(cat "$STATE_ROOT/$id/httpd.pid" 2>/dev/null) || die "rig $id has no web server"
    # The pid must still be one of the ap namespace's own processes, never some later one.
    if [[ ! $pid =~ ^[0-9]+$ ]] || ! ns_pids "$ap" | grep -qx "$pid"; then
        die "the web server of rig $id is not running"
    fi
    kill "$pid"
    wait_for "the end of the web server" web_closed "$ap"
}

cmd_move_ap() {
    local id=$1 address=$2 ap state pid
    require_id "$id"
    valid_address_with_prefix "$address" || die "bad address '$address' (expected ADDR/PREFIX)"
    ap=$(ap_ns "$id")
    state=$STATE_ROOT/$id
    ns_exists "$ap" || die "no rig $id"
    pid=$(cat "$state/httpd.pid" 2>/dev/null || true)
    if [[ $pid =~ ^[0-9]+$ ]] && ns_pids "$ap" | grep -qx "$pid"; then
        kill "$pid"
        wait_for "the end of the web server" web_closed "$ap"
    fi
    ip -4 -n "$ap" addr flush dev ap0
    ip -n "$ap" addr add "$address" dev ap0
    ip netns exec "$ap" busybox httpd -f -p "${address%/*}:80" -h "$state/www" \
        </dev/null >"$state/httpd.log" 2>&1 &
    printf '%s\n' "$!" >"$state/httpd.pid"
    wait_for "the web page at ${address%/*}" page_answers "$ap" "${address%/*}"
}

cmd_announce() {
    local id=$1 address=$2 ap
    require_id "$id"
    valid_address_with_prefix "$address" || die "bad address '$address' (expected ADDR/PREFIX)"
    ap=$(ap_ns "$id")
    ns_exists "$ap" || die "no rig $id"
    ip -n "$ap" addr add "$address" dev ap0
    ip netns exec "$ap" busybox arping -U -c 1 -I ap0 "${address%/*}" >/dev/null
}

server_gone() {
    [[ -z $(ip netns exec "$1" ss -Hlun 'sport = :67') ]]
}

stop_pid_file() {
    local pid
    pid=$(cat "$1" 2>/dev/null || true)
    if [[ $pid =~ ^[0-9]+$ ]]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$1"
}

cmd_dhcp() {
    local id=$1 server=$2 ap state
    shift 2
    require_id "$id"
    ap=$(ap_ns "$id")
    state=$STATE_ROOT/$id
    ns_exists "$ap" || die "no rig $id"
    [[ -x $server ]] || die "no DHCP server program '$server'"
    stop_pid_file "$state/dnsmasq.pid"
    stop_pid_file "$state/dhcp.pid"
    wait_for "the old DHCP server's end" server_gone "$ap"
    : >"$state/dhcp.log"
    ip netns exec "$ap" "$server" --interface ap0 --server "$AP_ADDRESS" \
        --log "$state/dhcp.log" "$@" </dev/null >/dev/null 2>"$state/dhcp.err" &
    printf '%s\n' "$!" >"$state/dhcp.pid"
    wait_for "the DHCP server" dhcp_listens "$ap"
}

cmd_stop_dhcp() {
    local id=$1 ap state
    require_id "$id"
    ap=$(ap_ns "$id")
    state=$STATE_ROOT/$id
    ns_exists "$ap" || die "no rig $id"
    stop_pid_file "$state/dnsmasq.pid"
    stop_pid_file "$state/dhcp.pid"
    wait_for "the DHCP server's end" server_gone "$ap"
}

bus_socket() { printf '%s/%s/bus/system_bus_socket' "$STATE_ROOT" "$1"; }

# nmcli against the rig's own bus, inside its pc namespace.
rig_nmcli() {
    local id=$1
    shift
    ip netns exec "$(pc_ns "$id")" env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$(bus_socket "$id")" \
        nmcli "$@"
}

nm_owns_its_name() {
    rig_nmcli "$1" -t -f RUNNING general status 2>/dev/null | grep -qx running
}

pc0_unmanaged() {
    [[ $(rig_nmcli "$1" -g GENERAL.STATE device show pc0 2>/dev/null) == "10 (unmanaged)" ]]
}

pc0_activating() {
    local state
    state=$(rig_nmcli "$1" -g GENERAL.STATE device show pc0 2>/dev/null)
    [[ $state == "70 "* || $state == "100 "* ]]
}

pc0_activated() {
    [[ $(rig_nmcli "$1" -g GENERAL.STATE device show pc0 2>/dev/null) == "100 (connected)" ]] &&
        [[ -n $(ip -n "$(pc_ns "$1")" -4 route show default dev pc0) ]]
}

# The bus takes the policies installed for the system bus (NetworkManager's among them) but
# starts no service on demand: nothing but what the rig starts runs on it.
write_bus_config() {
    cat >"$1" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
EOF
}

# The rig's system bus, in its pc namespace.
start_bus() {
    local id=$1 bus state=$STATE_ROOT/$1
    bus=$(bus_socket "$id")
    [[ ! -e $bus ]] || die "rig $id has its bus already"
    mkdir -p "${bus%/*}"
    write_bus_config "$state/bus.conf" "$bus"
    ip netns exec "$(pc_ns "$id")" dbus-daemon --nofork --nopidfile \
        --config-file="$state/bus.conf" </dev/null >"$state/bus.log" 2>&1 &
    wait_for "the rig's system bus" test -S "$bus"
}

# A desktop's NetworkManager, confined to the rig: its files live in the rig's folder, it
# leaves DNS and the host name alone, and it runs in a mount namespace of its own where /sys
# is read-only (so it does not wait for a udev that is not running here) and /run is fresh
# (so nothing it writes there reaches the host's /run).
write_nm_files() {
    local nm=$1 managed=$2 profile=$3 timeout=$4 ipv6=disabled
    mkdir -p "$nm/conf.d" "$nm/connections" "$nm/state" "$nm/run"
    cat >"$nm/NetworkManager.conf" <<EOF
[main]
plugins=keyfile
dns=none
rc-manager=unmanaged
hostname-mode=none
auth-polkit=false
no-auto-default=*

[keyfile]
path=$nm/connections

[connectivity]
enabled=false

[device-pc0]
match-device=interface-name:pc0
managed=$managed
EOF
    [[ $managed == 1 ]] || return 0
    [[ $profile == rig ]] || ipv6=auto
    cat >"$nm/connections/pc0.nmconnection" <<EOF
[connection]
id=Wired pc0
uuid=$(cat /proc/sys/kernel/random/uuid)
type=ethernet
interface-name=pc0
autoconnect=true

[ipv4]
method=auto
${timeout:+dhcp-timeout=$timeout}

[ipv6]
method=$ipv6
EOF
    chmod 600 "$nm/connections/pc0.nmconnection"
}

cmd_nm() {
    local id=$1 managed=1 profile=rig timeout='' pc state nm conf
    require_id "$id"
    case ${2:-} in
    '') ;;
    unmanaged) managed=0 ;;
    desktop)
        profile=desktop
        timeout=${3:-}
        [[ -z $timeout || $timeout =~ ^[1-9][0-9]{0,4}$ ]] || die "bad DHCP timeout '$timeout'"
        ;;
    *) usage ;;
    esac
    pc=$(pc_ns "$id")
    state=$STATE_ROOT/$id
    nm=$state/nm
    ns_exists "$pc" || die "no rig $id"
    [[ ! -e $nm ]] || die "rig $id runs NetworkManager already"
    start_bus "$id"
    write_nm_files "$nm" "$managed" "$profile" "$timeout"
    # As systemd's sysctl defaults have it on a desktop: the kernel keeps a subnet's other
    # addresses when its primary one goes (NM drops its lease and adds it again behind a new
    # static address).
    for conf in all default pc0; do
        ip netns exec "$pc" sysctl -qw "net.ipv4.conf.$conf.promote_secondaries=1"
    done

    start_nm "$id"
    if [[ $profile == desktop ]]; then
        WAIT_TRIES=$NM_WAIT_TENTHS wait_for "NetworkManager activating pc0" pc0_activating "$id"
    elif [[ $managed == 1 ]]; then
        WAIT_TRIES=$NM_WAIT_TENTHS wait_for "NetworkManager's DHCP on pc0" pc0_activated "$id"
    else
        WAIT_TRIES=$NM_WAIT_TENTHS wait_for "NetworkManager leaving pc0 alone" pc0_unmanaged "$id"
    fi
}

# Starts rig ID's NetworkManager, with the files of nm/run.tar in its /run when there is one.
start_nm() {
    local id=$1 pc state nm bus
    pc=$(pc_ns "$id")
    state=$STATE_ROOT/$id
    nm=$state/nm
    bus=$(bus_socket "$id")
    # NM's run folder is a tmpfs moved onto /run, with the rig's folder (and so the bus) bound
    # back into it; its state folder is the rig's.
    # shellcheck disable=SC2016
    ip netns exec "$pc" env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus" \
        unshare --mount --propagation private bash -euc '
            state=$1 nm=$2
            mount -o remount,bind,ro /sys
            mount --bind "$nm/state" /var/lib/NetworkManager
            mount -t tmpfs -o mode=0755 maro-rig-run "$nm/run"
            mkdir -p "$nm/run/maro-rig/${state##*/}"
            mount --bind "$state" "$nm/run/maro-rig/${state##*/}"
            mount --no-mtab --move "$nm/run" /run
            if [[ -e $nm/run.tar ]]; then
                tar -C /run -xf "$nm/run.tar"
            fi
            exec NetworkManager --no-daemon --debug --config="$nm/NetworkManager.conf" \
                --config-dir="$nm/conf.d" --system-config-dir="$nm/conf.d" \
                --state-file="$nm/state/NetworkManager.state"
        ' rig-nm "$state" "$nm" </dev/null >>"$state/nm.log" 2>&1 &
    WAIT_TRIES=$NM_WAIT_TENTHS wait_for "NetworkManager" nm_owns_its_name "$id"
}

nm_pid() {
    local pid
    for pid in $(ns_pids "$(pc_ns "$1")"); do
        if [[ $(cat "/proc/$pid/comm" 2>/dev/null) == NetworkManager ]]; then
            printf '%s\n' "$pid"
            return 0
        fi
    done
    return 1
}

nm_stopped() {
    [[ ! -e /proc/$1 ]]
}

# Ends rig ID's NetworkManager and starts it again: with keep-run it finds what it kept in
# /run, as after systemctl restart; with fresh-run it does not, as after a reboot.
cmd_nm_restart() {
    local id=$1 keep=$2 nm=$STATE_ROOT/$1/nm pid
    pid=$(nm_pid "$id") || die "rig $id runs no NetworkManager"
    rm -f "$nm/run.tar"
    if [[ $keep == keep-run ]]; then
        nsenter -t "$pid" -m tar -C /run -cf "$nm/run.tar" NetworkManager
    fi
    kill "$pid"
    wait_for "NetworkManager to end" nm_stopped "$pid"
    # After a reboot, nothing NM configured is left on the interface either.
    if [[ $keep == fresh-run ]]; then
        ip -n "$(pc_ns "$id")" addr flush dev pc0
    fi
    start_nm "$id"
    rm -f "$nm/run.tar"
    WAIT_TRIES=$NM_WAIT_TENTHS wait_for "NetworkManager's DHCP on pc0" pc0_activated "$id"
}

networkd_configured_pc0() {
    [[ -n $(ip -n "$(pc_ns "$1")" -4 addr show dev pc0 to "$NETWORKD_ADDRESS") ]]
}

# What networkd tells of pc0 on the rig's bus, as netsh asks it. A link's object is named by its
# index, the leading digit escaped ("_32" for 2).
networkd_manages_pc0() {
    local index
    index=$(ip -n "$(pc_ns "$1")" -o link show dev pc0 | cut -d: -f1)
    busctl --address="unix:path=$(bus_socket "$1")" get-property org.freedesktop.network1 \
        "/org/freedesktop/network1/link/_3$index" org.freedesktop.network1.Link \
        AdministrativeState 2>/dev/null | grep -Eqx 's "(configuring|configured)"'
}

# systemd-networkd as a server runs it, with the rig's .network file and a fresh /run of its own
# (it creates /run/systemd/netif there itself).
cmd_networkd() {
    local id=$1 mode=${2:-} pc state network
    require_id "$id"
    pc=$(pc_ns "$id")
    state=$STATE_ROOT/$id
    ns_exists "$pc" || die "no rig $id"
    [[ ! -e $state/networkd ]] || die "rig $id runs systemd-networkd already"
    mkdir -p "$state/networkd/network" "$state/networkd/run"
    network="Address=$NETWORKD_ADDRESS"
    if [[ $mode == dhcp ]]; then
        network="DHCP=yes"
    fi
    printf '[Match]\nName=pc0\n\n[Network]\n%s\n' "$network" \
        >"$state/networkd/network/10-pc0.network"
    start_bus "$id"
    # shellcheck disable=SC2016
    ip netns exec "$pc" env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$(bus_socket "$id")" \
        unshare --mount --propagation private bash -euc '
            state=$1 networkd=$2 program=$3
            mount -o remount,bind,ro /sys
            mount -t tmpfs -o mode=0755 maro-rig-run "$networkd/run"
            mkdir -p "$networkd/run/maro-rig/${state##*/}"
            mount --bind "$state" "$networkd/run/maro-rig/${state##*/}"
            mount --no-mtab --move "$networkd/run" /run
            mount --bind "$networkd/network" /etc/systemd/network
            exec "$program"
        ' rig-networkd "$state" "$state/networkd" "$NETWORKD" \
        </dev/null >"$state/networkd.log" 2>&1 &
    if [[ $mode == dhcp ]]; then
        wait_for "systemd-networkd" networkd_manages_pc0 "$id"
    else
        wait_for "systemd-networkd" networkd_configured_pc0 "$id"
    fi
}

cmd_down() {
    local id=$1
    require_id "$id"
    remove_ns "$(pc_ns "$id")"
    remove_ns "$(ap_ns "$id")"
    rm -rf "${STATE_ROOT:?}/$id"
}

cmd_sweep() {
    local ids=() name dir id
    while read -r name _; do
        if [[ $name =~ ^maro-(pc|ap)-(.+)$ ]]; then
            ids+=("${BASH_REMATCH[2]}")
        fi
    done < <(ip netns list)
    shopt -s nullglob
    for dir in "$STATE_ROOT"/*/; do
        dir=${dir%/}
        ids+=("${dir##*/}")
    done
    if [[ ${#ids[@]} -eq 0 ]]; then
        return 0
    fi
    while read -r id; do
        if valid_id "$id" && ! owner_alive "$id"; then
            cmd_down "$id"
        fi
    done < <(printf '%s\n' "${ids[@]}" | sort -u)
}

[[ $# -ge 1 ]] || usage
case $1 in
check)
    [[ $# -eq 1 || ($# -eq 2 && ($2 == nm || $2 == networkd)) ]] || usage
    cmd_check "${2:-}"
    ;;
up | down)
    [[ $# -eq 2 ]] || usage
    require_netns
    "cmd_$1" "$2"
    ;;
networkd)
    [[ $# -eq 2 || ($# -eq 3 && $3 == dhcp) ]] || usage
    require_netns
    cmd_networkd "$2" "${3:-}"
    ;;
nm)
    [[ $# -ge 2 && $# -le 4 ]] || usage
    [[ $# -lt 4 || $3 == desktop ]] || usage
    require_netns
    cmd_nm "$2" "${3:-}" "${4:-}"
    ;;
nm-restart)
    [[ $# -eq 3 && ($3 == keep-run || $3 == fresh-run) ]] || usage
    require_netns
    cmd_nm_restart "$2" "$3"
    ;;
extra)
    [[ $# -eq 3 ]] || usage
    require_netns
    cmd_extra "$2" "$3"
    ;;
stop-web | stop-dhcp)
    [[ $# -eq 2 ]] || usage
    require_netns
    "cmd_${1/-/_}" "$2"
    ;;
move-ap | announce)
    [[ $# -eq 3 ]] || usage
    require_netns
    "cmd_${1/-/_}" "$2" "$3"
    ;;
dhcp)
    [[ $# -ge 3 ]] || usage
    require_netns
    shift
    cmd_dhcp "$@"
    ;;
sweep)
    [[ $# -eq 1 ]] || usage
    require_netns
    cmd_sweep
    ;;
*)
    usage
    ;;
esac
