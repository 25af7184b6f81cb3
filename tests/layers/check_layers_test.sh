#!/usr/bin/env bash
# The layer check against small trees of one file each: every include that
# goes up or sideways must fail it, every include that goes down must pass.
#   check_layers_test.sh PATH-TO-check-layers
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing the programs run here write reaches the user's files.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

# file | include line | expected result
cases=(
    'serial/Ucomm.cpp|#include "serial/ConfigDialog.h"|fail'
    'serial/Ucomm.cpp|#include "serial/UIO.h"|fail'
    'serial/CommThread.cpp|#include "dialogue/DeviceLine.h"|fail'
    'serial/UIO.cpp|#include "tools/UDUMP.h"|fail'
    'tools/UDUMP.cpp|#include "serial/UIO.h"|fail'
    'protocol/LPACKET.cpp|#include "package/Package.h"|fail'
    'package/PackageFile.cpp|#include "protocol/HexText.h"|fail'
    'package/Package.h|#include "serial/Ucomm.h"|fail'
    'dialogue/FirmwareUpdate.cpp|#  include "app/UMain.h"|fail'
    'app/UMain.cpp|#include "sim/DeviceModel.h"|fail'
    'sim/SimulatorLoop.cpp|#include "bench/RawLine.h"|fail'
    'sim/DeviceModel.cpp|#include "tools/kvn/ToolFiles.h"|fail'
    'bench/RawLine.cpp|#include "tests/support/PtyLine.h"|fail'
    'app/artwork/Artwork.cpp|#include "tests/app/AppTestSupport.h"|fail'
    'serial/UIO.cpp|#include "serial/Ucomm.h"|pass'
    'serial/ConfigDialog.cpp|#include "serial/SerialPort.h"|pass'
    'serial/Ucomm.cpp|#include "serial/CommThread.h"|pass'
    'dialogue/DeviceInfo.cpp|#include "protocol/Cp1251.h"|pass'
    'tools/UDUMP.cpp|#include "protocol/HexText.h"|pass'
    'app/Startup.cpp|#include "tools/UDUMP.h"|pass'
    'app/UMain.cpp|#include "serial/UIO.h"|pass'
    'tools/kvn/KvnCommands.cpp|#include "protocol/Cp1251.h"|pass'
    'sim/AnswerEncoder.cpp|#include "protocol/LPACKET.h"|pass'
    'bench/main.cpp|#include "sim/harness/SimulatorProcess.h"|pass'
    'tests/app/startup_test.cpp|#include "app/Startup.h"|pass'
    'tests/sim/SimLineClient.cpp|#include "AnswerDecoding.h"|pass'
    'protocol/LPACKET.h|#include "korvana/Version.h"|pass'
    'protocol/LPACKET.h|#include <serial/Ucomm.h>|fail'
    'protocol/LPACKET.h|#include <string>|pass'
    'serial/Ucomm.h|#include <QObject>|pass'
)

failed=0
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r file include expected <<<"$c"
    n=$((n + 1))
    tree="$work/$n"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// case %d\n%s\n' "$n" "$include" >"$tree/$file"
    if "$check" "$tree" >/dev/null 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "FAILED: $file with '$include': expected $expected, got $got" >&2
        failed=$((failed + 1))
    fi
done
echo "$n cases, $failed failed"
[ "$failed" -eq 0 ]
