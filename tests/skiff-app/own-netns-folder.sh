#!/bin/sh
# Runs a command that names network namespaces (ip netns add) inside a network
# and mount namespace of its own, with a file system of its own at /run/netns
# (at /run where that folder cannot be made): the namespaces it makes never
# reach the machine's list, and as root of a user namespace, who may not
# write the machine's /run, an ordinary user can make them too.
exec "$(dirname "$0")/../support/as-root.sh" unshare -n -m sh -c '
if mkdir -p /run/netns 2>/dev/null; then
    mount -t tmpfs netns /run/netns
else
    mount -t tmpfs run /run && mkdir /run/netns
fi && exec "$@"' own-netns-folder "$@"
