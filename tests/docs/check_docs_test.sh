#!/usr/bin/env bash
# scripts/check-docs against copies of the tree's README and scripts: the
# copy as it is passes; a package left out of the install line, a package
# of its own, two packages swapped, a stage left out and a stage of its own
# each fail it, and the message names what differs.
#   check_docs_test.sh SOURCE-ROOT
set -euo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

tree="$work/tree"
mkdir -p "$tree/scripts"
cp "$source_root/README.md" "$tree/"
cp "$source_root/scripts/check-docs" "$source_root/scripts/deps.sh" "$source_root/scripts/test" "$tree/scripts/"
cp "$tree/README.md" "$work/README.orig"

"$tree/scripts/check-docs" "$tree" || { echo "the tree's own README failed the check"; exit 1; }

failures=0
# expect_failure WHAT WORD SED-SCRIPT: the README edited so fails, naming WORD.
expect_failure() {
    local what=$1 word=$2 edit=$3 output status
    cp "$work/README.orig" "$tree/README.md"
    sed -i -E "$edit" "$tree/README.md"
    if cmp -s "$work/README.orig" "$tree/README.md"; then
        echo "FAIL: $what: the edit changed nothing (the README's layout changed?)"
        failures=$((failures + 1))
        return
    fi
    set +e
    output=$("$tree/scripts/check-docs" "$tree" 2>&1)
    status=$?
    set -e
    if [ $status -eq 0 ] || ! grep -q -- "$word" <<<"$output"; then
        echo "FAIL: $what: status $status, output:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

expect_failure "a package left out" "KORVANA_BUILD_PACKAGES" 's/^(apt-get install .*) libgl-dev /\1 /'
expect_failure "a package of its own" "KORVANA_BUILD_PACKAGES" 's/^(apt-get install .*) g\+\+ /\1 g++ clang /'
expect_failure "two packages swapped" "KORVANA_BUILD_PACKAGES" 's/^(apt-get install .*) cmake ninja-build /\1 ninja-build cmake /'
expect_failure "a stage left out" "scripts/test --help" '/^\| `format` \|/d'
expect_failure "a stage of its own" "scripts/test --help" 's/^\| `tsan` \|/| `msan` | memory |\n| `tsan` |/'
[ $failures -eq 0 ] || exit 1
echo "ok"
