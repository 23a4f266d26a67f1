# Shared by scripts/run and scripts/test: where things are, and the build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SHELL_BUILD_DIR:-$root/build}"

configure_and_build() {
    cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
    cmake --build "$build"
}
