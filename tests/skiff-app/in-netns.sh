#!/bin/sh
# Runs a command inside a network namespace of its own, with loopback up and a
# broadcast route over it, so that nothing a test sends leaves the machine and
# fixed ports never meet another test's. The command also runs as the first
# process of a process namespace of its own: when it ends, or when this script
# is killed on a time-out, every process it started (a proxy, a copy of Skiff)
# ends with it and none keeps the test run's output open. An ordinary user
# does all this as root of a user namespace of his own (as-root.sh).
exec "$(dirname "$0")/../support/as-root.sh" unshare -n -p -f --kill-child sh -c '
ip link set lo up &&
ip route add broadcast 255.255.255.255 dev lo src 127.0.0.1 &&
exec "$@"' in-netns "$@"
