#!/bin/sh
# Runs a command inside a network namespace of its own, with loopback up and a
# broadcast route over it, so that nothing a test sends leaves the machine and
# fixed ports never meet another test's.
exec unshare -n sh -c '
ip link set lo up &&
ip route add broadcast 255.255.255.255 dev lo src 127.0.0.1 &&
exec "$@"' in-netns "$@"
