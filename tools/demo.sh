#!/usr/bin/env bash
# demo.sh: builds INSTALL.COM and a demo product on a floppy image and runs the installer in DOSBox:
# in a window when a display is available, otherwise headless with the keys a user would press,
# printing the final screen. Options go to demo.py (--headless, --png FILE, --web: the release as a
# web page, with the command that serves it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/tools/deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target install_com qxconf dosbox_helpers >/dev/null
exec python3 "$top/tools/demo.py" --build "$build" "$@"
