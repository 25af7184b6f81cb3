#!/usr/bin/env bash
# The checks of tests/cli/CMakeLists.txt; the first argument names the check.
set -uo pipefail

# As a user without a display runs them: nothing may reach for a window.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing the programs run here write reaches the user's files.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

# run EXE ARGS...: sets status, out and err; a hang ends after 60 s.
run() {
    timeout 60 "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

help_and_version() {
    local version=$1
    shift
    local exe name
    for exe in "$@"; do
        name=$(basename "$exe")
        run "$exe" --help
        [ $status -eq 0 ] || fail "$name --help: exit status $status, stderr: $err"
        [[ "$out" == "Usage: $name "* ]] || fail "$name --help: stdout does not begin 'Usage: $name': ${out:0:200}"
        [[ "$out" == *"--version"* ]] || fail "$name --help does not list --version"
        [ -z "$err" ] || fail "$name --help wrote to stderr: $err"

        run "$exe" --version
        [ $status -eq 0 ] || fail "$name --version: exit status $status, stderr: $err"
        [ "$out" = "$name $version" ] || fail "$name --version printed '$out', not '$name $version'"
        [ -z "$err" ] || fail "$name --version wrote to stderr: $err"
    done
}

# expect_usage_error EXE WHAT ARGS...: exit 2, nothing on stdout, and on
# stderr a usage line and WHAT (the wrong argument).
expect_usage_error() {
    local exe=$1 what=$2
    shift 2
    local name
    name=$(basename "$exe")
    run "$exe" "$@"
    [ $status -eq 2 ] || fail "$name $*: exit status $status, not 2"
    [ -z "$out" ] || fail "$name $*: wrote to stdout: $out"
    [[ "$err" == *"$what"* ]] || fail "$name $*: stderr does not name '$what': $err"
    [[ "$err" == *"sage: $name"* ]] || fail "$name $*: stderr has no usage line: $err"
}

usage_errors() {
    local korvana=$1 bench=$2 screenshot=$3 sim=$4 flash=$5
    expect_usage_error "$korvana" "'--bogus'" --bogus
    expect_usage_error "$korvana" "'-x'" -x
    # One package may be named (a file manager opens it so); a second one is an error.
    expect_usage_error "$korvana" "'two.kvn'" one.kvn two.kvn
    expect_usage_error "$korvana" "'--bogus'" --bogus one.kvn
    expect_usage_error "$korvana" "unknown option '-p'" -platform offscreen
    expect_usage_error "$bench" "'--runs'" --runs 3
    expect_usage_error "$screenshot" "missing argument"
    expect_usage_error "$screenshot" "'two'" one two
    expect_usage_error "$screenshot" "'--dir'" --dir out
    expect_usage_error "$sim" "--bogus" --bogus
    expect_usage_error "$flash" "--bogus" --bogus
    expect_usage_error "$flash" "no --port given" sample.kvn
    expect_usage_error "$flash" "--baud 1234" sample.kvn --port /dev/ttyS0 --baud 1234
    # The first of --help and --version wins; what comes after it is not read.
    run "$korvana" --version --bogus
    [ $status -eq 0 ] && [ "${out%% *}" = korvana ] || fail "korvana --version --bogus: status $status, '$out'"
}

# The flasher's --verify-only prints what kvn info prints, with its exit status.
flash_verify_only() {
    local flash=$1 kvn=$2
    local image="$work/image.bin" notes="$work/notes.txt" package="$work/sample.kvn"
    head -c 131072 /dev/urandom >"$image"
    printf 'Версия 1.08\nsecond line\n' >"$notes"
    printf 'BM' >"$work/banner.bmp"
    run "$kvn" pack --image "$image" --params 01020304 --notes "$notes" --banner "$work/banner.bmp" --force \
        --seed 7 -o "$package"
    [ $status -eq 0 ] || { fail "kvn pack: $err"; return; }
    local bad="$work/bad.kvn"
    head -c 1000 "$package" >"$bad"
    # kvn info's report, then the answer kvn verify gives, word for word; the
    # exit statuses stay each program's own.
    local file kvn_status kvn_out verify_out
    for file in "$package" "$bad"; do
        run "$kvn" info "$file"
        kvn_status=$status kvn_out=$out
        run "$kvn" verify "$file"
        [ $status -eq 2 ] || fail "kvn verify $file without a trusted key: exit status $status, not 2"
        verify_out=$out
        run "$flash" --verify-only "$file"
        [ $status -eq $kvn_status ] || fail "--verify-only $file: exit status $status, kvn info $kvn_status"
        [ "$out" = "$kvn_out"$'\n'"signature: not checked (no key is trusted)" ] ||
            fail "--verify-only $file printed '$out', kvn info '$kvn_out'"
        [ "$out" = "$verify_out" ] || fail "--verify-only $file printed '$out', kvn verify '$verify_out'"
    done
    # With a trusted key: the signed package good, the damaged unsigned one
    # with both of its faults, in both programs.
    local trust="$work/trust"
    mkdir -p "$trust"
    (cd "$work" && "$kvn" keygen vendor >/dev/null 2>&1) || { fail "kvn keygen"; return; }
    cp "$work/vendor.pub" "$trust/"
    "$kvn" sign --key "$work/vendor.key" "$package" >/dev/null 2>&1 || { fail "kvn sign"; return; }
    local expected
    for file in "$package" "$bad"; do
        run "$kvn" verify --trust "$trust" "$file"
        kvn_status=$status verify_out=$out
        run "$flash" --verify-only --trust "$trust" "$file"
        expected=1
        [ "$file" = "$package" ] && expected=0
        [ $status -eq $expected ] && [ $kvn_status -eq $expected ] ||
            fail "$file with a trusted key: --verify-only $status, kvn verify $kvn_status, not $expected"
        [ "$out" = "$verify_out" ] || fail "--verify-only $file printed '$out', kvn verify '$verify_out'"
    done
    grep -q '^signature: good (good signature by key ' <<<"$(cd "$work" && "$kvn" verify --trust "$trust" "$package")" ||
        fail "kvn verify does not say the signature is good"
    run "$kvn" verify --trust "$trust" "$bad"
    grep -q '^trailer: does not match' <<<"$out" && grep -q '^signature: none (no signature' <<<"$out" ||
        fail "kvn verify of a damaged unsigned package does not name both faults: $out"
}

desktop_entry() {
    local validate=$1 entry=$2
    if [ -z "$validate" ] || [ ! -x "$validate" ]; then
        fail "desktop-file-validate not found: install desktop-file-utils (scripts/test does)"
        return
    fi
    run "$validate" "$entry"
    [ $status -eq 0 ] && [ -z "$out$err" ] || fail "desktop-file-validate $entry: $out $err"
}

# Every installed program has its man page, and the desktop entry its icon.
install_tree() {
    local build=$1
    local root="$work/root"
    if ! cmake --install "$build" --prefix "$root/usr" >"$work/install.log" 2>&1; then
        fail "cmake --install: $(cat "$work/install.log")"
        return
    fi
    local expected=(
        usr/bin/korvana usr/bin/korvana-flash usr/bin/kvn usr/bin/korvana-sim
        usr/share/applications/korvana.desktop
        usr/share/mime/packages/korvana.xml
        usr/share/korvana/sample.kvn
        usr/share/doc/korvana/README.md usr/share/doc/korvana/README.Debian
        usr/share/doc/korvana/copyright usr/share/doc/korvana/changelog.gz
        usr/lib/systemd/system/korvana-station@.service usr/share/doc/korvana/examples/station.conf.example)
    local file
    for file in "${expected[@]}"; do
        [ -f "$root/$file" ] || fail "not installed: /$file"
    done
    for file in "$root"/usr/bin/*; do
        [ -x "$file" ] || fail "not executable: $file"
        local page="$root/usr/share/man/man1/$(basename "$file").1.gz"
        [ -f "$page" ] || fail "no man page for $(basename "$file")"
        gzip -t "$page" 2>/dev/null || fail "not a gzip file: $page"
    done
    # The icon at every size the desktop asks for. A PNG's IHDR: the
    # signature, then width and height as 32-bit big-endian at offset 16.
    local size icon header
    for size in 16 32 48 64 128 256; do
        icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/korvana.png"
        [ -f "$icon" ] || { fail "not installed: $icon"; continue; }
        header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
        [ "$header" = "89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")" ] ||
            fail "$icon is not a $size x $size PNG: $header"
    done
    "$root/usr/bin/kvn" info "$root/usr/share/korvana/sample.kvn" >"$work/sample.txt" 2>&1 ||
        fail "the installed sample does not verify: $(cat "$work/sample.txt")"
    grep -q "SAMPLE PACKAGE for korvana-sim" "$work/sample.txt" || fail "the sample's notes do not say what it is"
    # One piece of advice on the group and the udev rule, the same wherever it is given.
    local doc text
    for doc in usr/share/doc/korvana/README.md usr/share/doc/korvana/README.Debian \
        usr/share/man/man1/korvana.1.gz usr/share/man/man1/korvana-flash.1.gz; do
        text=$(gzip -dcf "$root/$doc" | sed 's/\\-/-/g')
        for advice in 'sudo usermod -aG dialout' '/etc/udev/rules.d/70-korvana.rules' \
            'ENV{ID_MM_DEVICE_IGNORE}="1"' 'sudo udevadm control --reload && sudo udevadm trigger'; do
            grep -qF -- "$advice" <<<"$text" || fail "/$doc does not give the advice: $advice"
        done
        ! grep -qE 'adduser|99-korvana|SYMLINK\+=' <<<"$text" || fail "/$doc gives other advice on the group or udev"
    done
    # Each man page names the other three, and every option its program's
    # --help lists.
    local program other option page_text
    for program in korvana korvana-flash kvn korvana-sim; do
        page_text=$(gzip -dc "$root/usr/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
        for other in korvana korvana-flash kvn korvana-sim; do
            [ "$other" = "$program" ] && continue
            grep -qE "^\.BR $other \(1\)" <<<"$(sed -n '/^\.SH SEE ALSO/,$p' <<<"$page_text")" ||
                fail "$program(1): SEE ALSO does not name $other(1)"
        done
        for option in $("$root/usr/bin/$program" --help 2>/dev/null | grep -oE '(^|[][ ,|])--[a-z][a-z-]+' |
                        grep -oE -- '--[a-z-]+' | sort -u); do
            grep -qF -- "$option" <<<"$page_text" || fail "$program(1) does not describe $option, which --help lists"
        done
    done
    grep -qx "Icon=korvana" "$root/usr/share/applications/korvana.desktop" || fail "the desktop entry names another icon"
    local entry="$root/usr/share/applications/korvana.desktop"
    grep -qx "Exec=korvana %f" "$entry" || fail "the desktop entry runs another program, or not with the file"
    grep -qx "MimeType=application/x-korvana-package;" "$entry" || fail "the desktop entry names no package type"
    desktop-file-validate "$entry" >"$work/validate.txt" 2>&1 || fail "installed desktop entry: $(cat "$work/validate.txt")"
    # The type the entry names is the one installed, for *.kvn, with its Russian name and the icon.
    local mime="$root/usr/share/mime/packages/korvana.xml"
    grep -q '<mime-type type="application/x-korvana-package">' "$mime" || fail "$mime: no application/x-korvana-package"
    grep -q '<glob pattern="\*.kvn"/>' "$mime" || fail "$mime: no glob *.kvn"
    grep -q '<comment xml:lang="ru">Пакет обновления KORVANA</comment>' "$mime" || fail "$mime: no Russian name"
    grep -q '<icon name="korvana"/>' "$mime" || fail "$mime: not the program's icon"
    # As the system takes it in: the database built from it knows the type by its glob.
    if update-mime-database "$root/usr/share/mime" >"$work/mime.log" 2>&1; then
        grep -qx 'application/x-korvana-package:\*.kvn' "$root/usr/share/mime/globs" ||
            fail "the mime database does not map *.kvn to the package type: $(cat "$root/usr/share/mime/globs")"
    else
        fail "update-mime-database: $(cat "$work/mime.log")"
    fi
}

# The command-line programs run where no Qt is installed: none needs a Qt library.
no_qt() {
    local exe needed
    for exe in "$@"; do
        if ! needed=$(readelf -d "$exe" 2>&1); then
            fail "readelf -d $exe: $needed"
            continue
        fi
        needed=$(grep -F '(NEEDED)' <<<"$needed")
        [ -n "$needed" ] || fail "$(basename "$exe"): readelf lists no libraries at all"
        if grep -qi 'libQt' <<<"$needed"; then
            fail "$(basename "$exe") links Qt: $(grep -i 'libQt' <<<"$needed" | tr -s ' ')"
        fi
    done
}

# expect_no_display WHAT ENV...: korvana in that environment ends with 1 (no
# abort, no core dump) and its last line on stderr names the cause and the
# way out, WHAT among them, and korvana-flash.
expect_no_display() {
    local korvana=$1 what=$2
    shift 2
    run env "$@" "$korvana"
    local last
    last=$(tail -n 1 <<<"$err")
    [ $status -eq 1 ] || fail "korvana with $*: exit status $status, not 1; stderr: $err"
    [[ "$last" == "korvana: "*"$what"*"korvana-flash"* ]] || fail "korvana with $*: last line '$last' does not name '$what' and korvana-flash"
    # Its own line first and alone: nothing of Qt's before it.
    [ "$(wc -l <<<"$err")" -eq 1 ] || fail "korvana with $*: more than its own line on stderr: $err"
    [ -z "$out" ] || fail "korvana with $*: wrote to stdout: $out"
}

# start_without_runtime_folder KORVANA: a start that works, with no
# XDG_RUNTIME_DIR (as root without a login session has it), says nothing
# of it. The window is up once it has tried COM1 and said why it failed.
start_without_runtime_folder() {
    local korvana=$1 line lines=()
    mkfifo "$work/start.err"
    env -u XDG_RUNTIME_DIR TMPDIR="$work" QT_QPA_PLATFORM=offscreen KORVANA_COM1="$work/no-such-port" \
        "$korvana" >/dev/null 2>"$work/start.err" &
    local pid=$!
    exec 3<"$work/start.err"
    while read -r -t 60 line <&3; do
        lines+=("$line")
        [[ "$line" == *"COM1"* ]] && break
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    while read -r -t 60 line <&3; do lines+=("$line"); done
    exec 3<&-
    [[ "${lines[*]}" == *"COM1 ($work/no-such-port)"* ]] || fail "korvana with offscreen did not say why COM1 did not open within 60 s: ${lines[*]}"
    if printf '%s\n' "${lines[@]}" | grep -q 'XDG_RUNTIME_DIR'; then
        fail "korvana without XDG_RUNTIME_DIR speaks of it: ${lines[*]}"
    fi
}

no_display() {
    local korvana=$1
    # A plugin folder with a Wayland plugin that is no plugin at all.
    mkdir -p "$work/plugins/platforms"
    echo 'not a plugin' >"$work/plugins/platforms/libqwayland-generic.so"
    local nowhere=:65000  # far above the numbers Xvfb -displayfd picks
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    expect_no_display "$korvana" "DISPLAY"
    # What is really missing: the plugin, the Wayland socket, the X server.
    expect_no_display "$korvana" "qt6-wayland" WAYLAND_DISPLAY=wayland-korvana-test QT_PLUGIN_PATH=/nonexistent
    expect_no_display "$korvana" "its socket $work/runtime/wayland-korvana-test is not there" \
        WAYLAND_DISPLAY=wayland-korvana-test XDG_RUNTIME_DIR="$work/runtime" QT_PLUGIN_PATH="$work/plugins"
    expect_no_display "$korvana" "XDG_RUNTIME_DIR is not set" -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-korvana-test \
        QT_PLUGIN_PATH="$work/plugins"
    expect_no_display "$korvana" "no X server can be reached at DISPLAY=$nowhere" DISPLAY="$nowhere"
    expect_no_display "$korvana" "no X server can be reached at DISPLAY=$nowhere" -u XDG_RUNTIME_DIR DISPLAY="$nowhere"
    start_without_runtime_folder "$korvana"
}

check=$1
shift
case "$check" in
    help-and-version) help_and_version "$@" ;;
    usage-errors) usage_errors "$@" ;;
    flash-verify-only) flash_verify_only "$@" ;;
    desktop-entry) desktop_entry "$@" ;;
    install-tree) install_tree "$@" ;;
    no-qt) no_qt "$@" ;;
    no-display) no_display "$@" ;;
    *) echo "cli_test.sh: unknown check '$check'" >&2; exit 2 ;;
esac
[ $failures -eq 0 ] && echo "$check: passed"
exit $((failures > 0))
