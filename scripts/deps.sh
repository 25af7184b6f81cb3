# Sourced by the scripts: installs the Debian packages the project needs.
# korvana_need_packages PKG... installs the missing ones (as root), or prints
# the exact command and fails (as another user).

KORVANA_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev fonts-dejavu-core
    desktop-file-utils  # the desktop entry's check
    pkgconf libxtst-dev xvfb)  # the last three: real input under a virtual X display

korvana_need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local cmd="apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them as root with:" >&2
        echo "  apt-get update && $cmd" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive $cmd
}

# korvana_build DIR [cmake options...]: configure once, then build everything.
korvana_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$KORVANA_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" --parallel "$(nproc)"
}

# The sanitizer and fuzz builds use clang and its runtimes.
KORVANA_CHECK_PACKAGES=(clang libclang-rt-dev)
