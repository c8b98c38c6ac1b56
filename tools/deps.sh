#!/usr/bin/env bash
# deps.sh: installs the Debian packages the build, the demo and the tests need, when any is missing,
# and the npm packages of the DOSBox tests from their lock file (the second engine, DOSBox-X).
# With --always it installs them whatever is present (CI's fresh machine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake make g++ binutils git googletest libgtest-dev zlib1g-dev libdeflate-dev zip unzip python3 dosbox mtools nasm clang libclang-rt-14-dev
          libcli11-dev nlohmann-json3-dev libtomlplusplus-dev)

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

dosbox=$top/tests/dosbox
installed=$dosbox/node_modules/.package-lock.json     # npm writes it at every install
if [ "${1:-}" = "--always" ] || [ ! -e "$installed" ] || [ "$dosbox/package-lock.json" -nt "$installed" ]; then
    (cd "$dosbox" && npm ci --no-audit --no-fund)
fi
