# Shared by scripts/run and scripts/test: where things are, and the build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SHELL_BUILD_DIR:-$root/build}"

# configure_and_build [CMAKE_OPTION...] [-- TARGET...]: everything unless targets are named.
configure_and_build() {
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    targets=("$@")
    cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
    if [ ${#targets[@]} -eq 0 ]; then
        cmake --build "$build"
    else
        cmake --build "$build" --target "${targets[@]}"
    fi
}
