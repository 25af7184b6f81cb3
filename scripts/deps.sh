# Sourced by the scripts: installs the Debian packages the project needs.
# korvana_need_packages PKG... installs the missing ones (as root), or prints
# the exact command and fails (as another user).

# The one list of what the build, the tests and the programs need; the
# README's "Building by hand" spells it out (scripts/check-docs holds it so).
KORVANA_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev fonts-dejavu-core
    libpng-dev  # kvn reads PNG banners
    libsodium-dev  # signed packages
    desktop-file-utils  # the desktop entry's check
    shared-mime-info  # the package type's check (update-mime-database)
    fonts-liberation2  # Liberation Mono: the dump window's "Courier New", metric-compatible
    qt6-translations-l10n  # Qt's own dialogs and buttons in Russian
    libudev-dev  # serial devices coming and going
    qt6-svg-dev  # the benchmark's pictures (QSvgGenerator)
    pkgconf libxtst-dev xvfb)  # the last three: real input under a virtual X display

# How long apt-get waits for another package manager's lock before it fails.
KORVANA_APT_LOCK_SECONDS=300

# korvana_apt_get ARGS...: apt-get that waits for dpkg's lock (and says so,
# with the process that holds it) instead of failing at once.
korvana_apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$KORVANA_APT_LOCK_SECONDS" "$@"
}

# korvana_apt_update: apt-get update, waiting for the package lists' lock
# too. apt-get waits for dpkg's lock by itself, but fails at once on the
# lists' lock that another apt-get update holds; this tries again every
# second until KORVANA_APT_LOCK_SECONDS have passed, and says it waits.
korvana_apt_update() {
    local deadline=$((SECONDS + KORVANA_APT_LOCK_SECONDS)) said=0 out
    while :; do
        if out=$(korvana_apt_get update -qq 2>&1); then
            [ -z "$out" ] || echo "$out"
            return 0
        fi
        if ! grep -q 'Could not get lock' <<<"$out" || [ $SECONDS -ge $deadline ]; then
            echo "$out" >&2
            return 1
        fi
        if [ $said -eq 0 ]; then
            echo "Waiting for the package lists' lock (up to $KORVANA_APT_LOCK_SECONDS s): $(grep -m1 'Could not get lock' <<<"$out" | sed 's/^E: //')"
            said=1
        fi
        sleep 1
    done
}

korvana_need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them as root with:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    echo "(while another apt-get or dpkg holds the package manager's lock, this waits for it, up to $((KORVANA_APT_LOCK_SECONDS / 60)) minutes)"
    korvana_apt_update && korvana_apt_get install -y --no-install-recommends "${missing[@]}"
}

# korvana_build DIR [cmake options...]: configure once, then build everything.
# A folder that is already configured is built as it is. For a folder other
# than a preset's; the scripts' own builds are korvana_preset_build's.
korvana_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$KORVANA_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" --parallel "$(nproc)"
}

# The Debian package's build and checks (scripts/deb).
KORVANA_DEB_PACKAGES=(dpkg-dev file lintian desktop-file-utils gzip
    systemd)  # systemd-analyze verify checks the station's unit

# The format check; its style is pinned to clang-format 14, Debian 12's.
KORVANA_FORMAT_PACKAGES=(clang-format)

# The sanitizer and fuzz builds use clang and its runtimes.
KORVANA_CHECK_PACKAGES=(clang libclang-rt-dev)

# The folder of a configure preset (binaryDir in CMakePresets.json).
korvana_preset_dir() {
    case "$1" in
        release) echo "$KORVANA_ROOT/build" ;;
        gcc-release) echo "$KORVANA_ROOT/build-gcc-release" ;;
        asan-ubsan | fuzz) echo "$KORVANA_ROOT/build-asan" ;;
        tsan) echo "$KORVANA_ROOT/build-tsan" ;;
        *) echo "korvana_preset_dir: no preset '$1'" >&2; return 1 ;;
    esac
}

# The cache entries that decide what a build is; the same after every
# configure from one preset.
korvana_cache_fingerprint() {
    grep -E '^(CMAKE_BUILD_TYPE|CMAKE_CXX_COMPILER|CMAKE_CXX_FLAGS[A-Z_]*|CMAKE_[A-Z]+_LINKER_FLAGS[A-Z_]*|CMAKE_GENERATOR|KORVANA_[A-Z_]+)(:[A-Z]+)?=' \
        "$1/CMakeCache.txt" | sort
    sha256sum <"$KORVANA_ROOT/CMakePresets.json"
}

# korvana_configure_preset PRESET: configures the preset's folder unless it
# already is, as that preset. A folder configured some other way (by hand,
# with other options, or by other presets) is configured afresh, and the
# script says so: it is never reused silently.
korvana_configure_preset() {
    local preset=$1 dir stamp
    # fuzz is asan-ubsan's cache in asan-ubsan's folder.
    [ "$preset" = fuzz ] && preset=asan-ubsan
    dir=$(korvana_preset_dir "$preset") || return 1
    stamp="$dir/.korvana-preset"
    local fresh=()
    if [ -f "$dir/CMakeCache.txt" ]; then
        if [ -f "$stamp" ] && [ "$(head -1 "$stamp")" = "preset $preset" ] &&
            [ "$(tail -n +2 "$stamp")" = "$(korvana_cache_fingerprint "$dir")" ]; then
            return 0
        fi
        echo "${dir#"$KORVANA_ROOT"/}/: its cache is not what preset $preset makes (configured by hand, or the options changed): configuring it afresh"
        fresh=(--fresh)
    fi
    (cd "$KORVANA_ROOT" && cmake --preset "$preset" "${fresh[@]}") || return 1
    { echo "preset $preset"; korvana_cache_fingerprint "$dir"; } >"$stamp"
}

# korvana_preset_build PRESET [cmake --build options...]: configure, then
# build the preset's targets (all unless its build preset names some).
korvana_preset_build() {
    local preset=$1
    shift
    korvana_configure_preset "$preset" || return 1
    (cd "$KORVANA_ROOT" && cmake --build --preset "$preset" --parallel "$(nproc)" "$@")
}
