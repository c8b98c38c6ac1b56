#!/usr/bin/env bash
# deps.sh: installs the Debian packages the build, the demo and the tests need, when any is missing,
# and the npm packages from their lock files: the DOSBox tests' second engine (DOSBox-X), and the
# web page's player (js-dos) with puppeteer-core, which drives Debian's chromium in its test.
# With --always it installs them whatever is present (CI's fresh machine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake make g++ binutils git googletest libgtest-dev zlib1g-dev libdeflate-dev zip unzip libarchive-tools 7zip python3 dosbox mtools nasm clang libclang-rt-14-dev lld mspdebug python3-unicorn
          libcli11-dev nlohmann-json3-dev libtomlplusplus-dev chromium)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ "${1:-}" = "--always" ] && missing=("${packages[@]}")
# Node.js and npm only where their commands are missing: a Node.js from another source may be on
# the machine already, and Debian's npm conflicts with it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

for folder in "$top/tests/dosbox" "$top/tools/web"; do
    installed=$folder/node_modules/.package-lock.json     # npm writes it at every install
    if [ "${1:-}" = "--always" ] || [ ! -e "$installed" ] || [ "$folder/package-lock.json" -nt "$installed" ]; then
        # No install scripts: puppeteer-core downloads no browser anyway, and none other is wanted.
        (cd "$folder" && npm ci --no-audit --no-fund --ignore-scripts)
    fi
done
