#!/usr/bin/env bash
# The format check against a small tree: a file clang-format would change
# fails it and is named, the same tree formatted passes. Skipped (77) where
# the check itself skips, under a clang-format other than the pinned one.
#   check_format_test.sh PATH-TO-check-format PATH-TO-.clang-format
set -euo pipefail
check=$1
style=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing the programs run here write reaches the user's files.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

cp "$style" "$work/.clang-format"
mkdir -p "$work/protocol"
printf 'int Formatted()\n{\n    return 1;\n}\n' >"$work/protocol/Good.cpp"
printf 'int  Unformatted( ) { return 2; }\n' >"$work/protocol/Bad.h"

set +e
output=$("$check" "$work" 2>&1)
status=$?
set -e
[ $status -eq 77 ] && { echo "$output"; exit 77; }
if [ $status -eq 0 ] || ! grep -q 'protocol/Bad.h' <<<"$output" || grep -q 'protocol/Good.cpp' <<<"$output"; then
    echo "an unformatted file passed, or the wrong file was named (status $status):"
    echo "$output"
    exit 1
fi

printf 'int Unformatted()\n{\n    return 2;\n}\n' >"$work/protocol/Bad.h"
"$check" "$work" || { echo "the formatted tree failed"; exit 1; }
echo "ok"
