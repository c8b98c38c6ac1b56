#!/usr/bin/env bash
# deps.sh: installs the Debian packages the build, the demo and the tests need, when any is missing.
# With --always it installs them whatever is present (CI's fresh machine).
set -euo pipefail
packages=(cmake make g++ binutils googletest libgtest-dev zlib1g-dev libdeflate-dev zip unzip python3 dosbox mtools nasm clang libclang-rt-14-dev
          libcli11-dev nlohmann-json3-dev libtomlplusplus-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ "${1:-}" = "--always" ] && missing=("${packages[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
