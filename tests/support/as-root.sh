#!/bin/sh
# as-root.sh [--else-as-user] COMMAND...: runs a test that mounts file systems
# or makes network namespaces as root. Root (as in CI) runs it as it is; an
# ordinary user runs it as root of a user namespace of his own (unshare -r),
# where his own files are root's and nothing outside can be changed. Where the
# kernel gives no user namespace the test is skipped with exit status 77,
# saying why; with --else-as-user it runs as the user instead, and skips
# only its own cases that need root.
else_as_user=no
if [ "$1" = "--else-as-user" ]; then
    else_as_user=yes
    shift
fi
if [ "$(id -u)" -eq 0 ]; then
    exec "$@"
fi
if unshare -r true 2>/dev/null; then
    exec unshare -r "$@"
fi
if [ "$else_as_user" = yes ]; then
    echo "as-root.sh: no user namespace here; running as $(id -un), without the cases" \
        "that need root" >&2
    exec "$@"
fi
echo "skipped: this test needs root, or a user namespace (unshare -r), which this" \
    "system does not give an ordinary user" >&2
exit 77
