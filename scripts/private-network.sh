# Sourced by the scripts that run Wine's programs: Wine's sockets are real
# ones, so those scripts refuse to go on in any network namespace that holds
# an interface other than loopback (scripts/netns-run makes one that does not).
#   require_private_network NAME    exits 2 with a message naming NAME
require_private_network() {
    if ip -o link show | awk -F': ' '{print $2}' | grep -qvx lo; then
        echo "$1: refusing to run outside a private network namespace" >&2
        exit 2
    fi
}
