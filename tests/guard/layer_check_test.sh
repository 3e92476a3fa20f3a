#!/usr/bin/env bash
# tools/layer-check refuses an upward include and a system file reaching into the platform, and
# names each; it passes the same tree without them, and fails on an exception that is gone.
set -euo pipefail
check=${1:?usage: layer_check_test.sh TOOLS_LAYER_CHECK}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform/kernel" "$tree/platform/user" "$tree/kestra/shell" "$tree/tools"
echo '#include "kernel/heap.h"' > "$tree/platform/user/window.cpp"
echo '#include "kernel/heap.h"' > "$tree/platform/kernel/task.cpp"
echo '#include <windows.h>' > "$tree/kestra/shell/menu.cpp"

fail() { echo "FAILED: $*" >&2; exit 1; }
"$check" "$tree" > /dev/null 2>&1 || fail "a tree whose includes point down was refused"

echo '#include "user/window.h"' >> "$tree/platform/kernel/task.cpp"
if out=$("$check" "$tree" 2>&1); then fail "an upward include passed"; fi
grep -q 'platform/kernel/task.cpp:2 includes "user/window.h": kernel lies below user' <<< "$out" \
    || fail "the refusal does not name the include: $out"

echo 'platform/kernel/task.cpp user/window.h' > "$tree/tools/layer-exceptions"
"$check" "$tree" > /dev/null 2>&1 || fail "a listed exception was refused"
sed -i '2d' "$tree/platform/kernel/task.cpp"
if out=$("$check" "$tree" 2>&1); then fail "an exception that no longer occurs passed"; fi
rm "$tree/tools/layer-exceptions"

echo '#include "gdi/surface.h"' >> "$tree/kestra/shell/menu.cpp"
if out=$("$check" "$tree" 2>&1); then fail "system code including the platform's internals passed"; fi
grep -q 'kestra/shell/menu.cpp:2 includes "gdi/surface.h"' <<< "$out" \
    || fail "the refusal does not name the system's include: $out"
echo "layer check: refuses what it must"
