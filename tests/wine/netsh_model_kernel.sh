#!/bin/sh
# The Linux side of the netsh model (netsh_model.cpp): what it reads from and changes in the
# network namespace it runs in, through iproute2 and busybox udhcpc.
#
#   netsh_model_kernel.sh exists NAME         exit 0 when the interface exists
#   netsh_model_kernel.sh link NAME           "INDEX MTU connected|disconnected"
#   netsh_model_kernel.sh addresses NAME DIR  "address ADDR/PREFIX static|dhcp|autoconfiguration"
#                                             lines, then "gateway ADDR" and "dns ADDR..." (the
#                                             lease's)
#   netsh_model_kernel.sh add NAME ADDR/PREFIX
#   netsh_model_kernel.sh delete NAME ADDR/PREFIX
#   netsh_model_kernel.sh dhcp-start NAME DIR start udhcpc (its pid, when it started and the
#                                             lease's DNS in DIR); where no server answers for as
#                                             long as the state file in DIR says (NAME's
#                                             "autoconfigurationdelay", seconds, default 10), the
#                                             interface gets an autoconfiguration address
#                                             169.254.X.Y/16 until a lease comes
#   netsh_model_kernel.sh dhcp-stop NAME DIR  end it, withdraw its lease and default route
#
# udhcpc runs this script for its events, with the event as the only argument.
set -eu
export PATH="/usr/sbin:/usr/bin:/sbin:/bin"

# A lease's address has the lease's lifetime, which the kernel lists as "dynamic"; its
# default route is marked as DHCP's.
withdraw() {
    ip -4 address flush dev "$1" dynamic
    ip -4 route flush dev "$1" proto dhcp
}

# The seconds DHCP asks for a lease on interface $1 before it takes an autoconfiguration
# address: the model's state file (netsh_model_state.h, UTF-16 with CR LF), read each time
# DHCP gives up asking, so that a test can change it while DHCP runs. The file is rewritten
# whenever the model or a test changes a setting: a reading without the setting's whole line
# keeps the value read before (10 until one was read).
autoconfiguration_delay() {
    read_delay=$({ iconv -f UTF-16 -t UTF-8 "$MODEL_DIR/state.ini" 2>/dev/null || true; } |
        awk -F= -v section="[$1]" '
            /^\[/ { sub(/\r$/, ""); inside = $0 == section; next }
            inside && /\r$/ && tolower($1) == "autoconfigurationdelay" {
                sub(/\r$/, "", $2)
                delay = $2 + 0
            }
            END { print delay }')
    if [ -n "$read_delay" ]; then
        echo "$read_delay" >"$MODEL_DIR/$1.delay"
    fi
    cat "$MODEL_DIR/$1.delay" 2>/dev/null || echo 10
}

case $1 in
exists)
    ip link show dev "$2" >/dev/null 2>&1
    ;;
link)
    # "INDEX: NAME: <FLAGS> mtu MTU ...": connected is up with a carrier.
    ip -o link show dev "$2" | awk '{
        sub(":", "", $1)
        for (i = 1; i < NF; i++) if ($i == "mtu") mtu = $(i + 1)
        state = $3 ~ /[<,]UP[,>]/ && $3 ~ /LOWER_UP/ ? "connected" : "disconnected"
        print $1, mtu, state
    }'
    ;;
addresses)
    ip -4 -o address show dev "$2" | awk '{
        kind = / dynamic / ? ($4 ~ /^169\.254\./ ? "autoconfiguration" : "dhcp") : "static"
        print "address", $4, kind
    }'
    ip -4 route show default dev "$2" | awk '{ print "gateway", $3 }'
    if [ -s "$3/$2.dns" ]; then
        printf 'dns %s\n' "$(cat "$3/$2.dns")"
    fi
    ;;
add)
    ip -4 address add "$3" broadcast + dev "$2"
    ;;
delete)
    # Windows keeps the other addresses of the subnet; Linux drops them with the first one
    # unless it is told to promote them.
    echo 1 >"/proc/sys/net/ipv4/conf/$2/promote_secondaries"
    ip -4 address del "$3" dev "$2"
    ;;
dhcp-start)
    export MODEL_DIR=$3
    # One discover, a second for the offer, leasefail, a second's pause; and so on.
    date +%s >"$3/$2.since"
    udhcpc -f -i "$2" -s "$0" -t 1 -T 1 -A 1 </dev/null >/dev/null 2>&1 &
    echo $! >"$3/$2.pid"
    ;;
dhcp-stop)
    pid_file=$3/$2.pid
    if [ -s "$pid_file" ]; then
        pid=$(cat "$pid_file")
        kill "$pid" 2>/dev/null || true
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ $tries -lt 20 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$pid_file" "$3/$2.dns" "$3/$2.since" "$3/$2.delay"
    fi
    withdraw "$2"
    ;;
deconfig)
    withdraw "$interface"
    rm -f "$MODEL_DIR/$interface.dns"
    ;;
bound | renew)
    # An address set by hand stays the user's.
    if ! ip -4 -o address show dev "$interface" permanent | grep -q " inet $ip/"; then
        ip -4 address replace "$ip/$mask" broadcast + dev "$interface" \
            valid_lft "${lease:-3600}" preferred_lft "${lease:-3600}"
    fi
    for router in ${router:-}; do
        ip -4 route replace default via "$router" dev "$interface" proto dhcp
        break
    done
    printf '%s\n' "${dns:-}" >"$MODEL_DIR/$interface.dns"
    ip -4 address flush dev "$interface" to 169.254.0.0/16 dynamic
    ;;
leasefail)
    # Windows gives an adapter whose DHCP finds no server an address of 169.254.0.0/16 of its
    # own choosing (here from its MAC address) until a lease comes, and keeps asking for one.
    asked=$(($(date +%s) - $(cat "$MODEL_DIR/$interface.since")))
    if [ "$asked" -ge "$(autoconfiguration_delay "$interface")" ] &&
        ! ip -4 -o address show dev "$interface" dynamic | grep -q ' inet '; then
        mac=$(cat "/sys/class/net/$interface/address")
        high=$(printf '%d' "0x$(echo "$mac" | cut -d: -f5)")
        low=$(printf '%d' "0x$(echo "$mac" | cut -d: -f6)")
        ip -4 address replace "169.254.$((high % 254 + 1)).$((low % 254 + 1))/16" \
            broadcast + dev "$interface" valid_lft 86400 preferred_lft 86400
    fi
    ;;
nak) ;;
*)
    echo "netsh_model_kernel.sh: unknown command $1" >&2
    exit 2
    ;;
esac
