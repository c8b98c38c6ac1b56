#!/usr/bin/env bash
# fuzz.sh: builds the libFuzzer targets of tests/fuzz and runs each for N seconds (default 60; 0 builds
# them and their seeds only), as many at once as there are cores, printing the executions and the
# coverage reached per target. Fails if any target finds something; the input that did it is kept in
# build-fuzzers/findings/. Corpora grow in build-fuzzers/corpus/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=$(nproc)
dir="$top/build-fuzzers"
# The targets write their simulated disks under TMPDIR: memory, where there is a file system of it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# The real INSTALL.COM for the patch targets, and qxconf, which tells the block's format for the
# seeds, come from the ordinary build (tools/test.sh has made them already).
image="$top/build"
[ -f "$image/CMakeCache.txt" ] || cmake -S "$top" -B "$image" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$image" -j "$jobs" --target install_com qxconf >/dev/null
cmake -S "$top" -B "$dir" -DFUZZ=ON -DFUZZ_IMAGE_DIR="$image" -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_targets >/dev/null

# Seeds: the delivered configuration block for the block readers (first byte: take it as it is),
# and two complete sets of setup answers.
mkdir -p "$dir/findings"
read -r block_at block_size < <("$image/tools/qxconf" show "$image/INSTALL.COM" --json |
    python3 -c 'import json, sys; s = json.load(sys.stdin); f = s["format"]; print(s["area"] - f["area_offset"], f["block_size"])')
for target in read_item load_config; do
    mkdir -p "$dir/corpus/$target"
    { printf '\0'; tail -c +$((block_at + 1)) "$image/INSTALL.COM" | head -c "$block_size"; } >"$dir/corpus/$target/delivered"
done
mkdir -p "$dir/corpus/setup"
printf 'Done.\rd:\\apps\r2\rn\r\rdata\r800000\r23\r78\r' >"$dir/corpus/setup/answers"
printf 'Type GO\rc:\\qx\r3\ry\rgo\ry\r\r500000\r31\r14\r' >"$dir/corpus/setup/keystrokes"

# The extractor: a ZIP of a deflated file in a folder, a stored one and a folder, in the target's
# structured form (tests/fuzz/extract_fuzz.cpp).
mkdir -p "$dir/corpus/extract"
python3 - "$dir/corpus/extract/packed" <<'PY'
import struct, sys, zlib
text = b"QX installs the files of each disk into its directory.\r\n" * 40
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = packer.compress(text) + packer.flush()
entry = lambda flags, size, name, data: struct.pack("<BHBH", flags, size, len(name), len(data)) + name + data
with open(sys.argv[1], "wb") as f:
    f.write(b"\0" + entry(1, len(text), b"DATA/README.TXT", packed) + entry(0, 0, b"GO.BAT", b"@echo off\r\n")
            + entry(0, 0, b"SAVE/", b""))
PY
# And archives of a small tree as other ZIP writers make them, taken as they are (first byte odd):
# Info-ZIP's zip at -9, -0 and -fz (Zip64, also with its records made wider than DOS holds and
# its extra field too short), Python's zipfile, and bsdtar and 7zz where they are installed.
python3 - "$dir/corpus/extract" <<'PY'
import io, os, shutil, subprocess, sys, tempfile, zipfile
out = sys.argv[1]
tree = {"README.TXT": b"QX installs the files of each disk into its directory.\r\n" * 30,
        "DATA/LEVEL1.DAT": bytes(range(256)) * 3, "DATA/EMPTY.DAT": b"", "GO.BAT": b"@echo off\r\nGAME\r\n"}
work = tempfile.mkdtemp()
try:
    root = os.path.join(work, "tree")
    for name, data in tree.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    def seed(name, archive):
        with open(os.path.join(out, name), "wb") as f:
            f.write(b"\1" + archive)
    def made_by(name, *command):   # "{}" in the command stands for the archive made
        path = os.path.join(work, name + ".zip")
        subprocess.run([path if a == "{}" else a for a in command], cwd=root, check=True, capture_output=True)
        with open(path, "rb") as f:
            archive = f.read()
        seed(name, archive)
        return archive
    made_by("zip-9", "zip", "-9", "-r", "-q", "-X", "{}", ".")
    made_by("zip-0", "zip", "-0", "-r", "-q", "-X", "{}", ".")
    zip64 = made_by("zip-fz", "zip", "-fz", "-r", "-q", "-X", "{}", ".")
    end = zip64.rfind(b"PK\6\6")
    seed("zip-fz-offset-beyond-4g", zip64[:end + 52] + b"\1" + zip64[end + 53:])
    central = zip64.rfind(b"PK\1\2")
    seed("zip-fz-field-short", zip64[:central + 20] + b"\xff" * 4 + zip64[central + 24:])
    if shutil.which("bsdtar"):
        made_by("bsdtar", "bsdtar", "--format", "zip", "-cf", "{}", ".")
    if shutil.which("7zz"):
        made_by("7zz", "7zz", "a", "-tzip", "{}", ".")
    for method, name in ((zipfile.ZIP_DEFLATED, "python-deflated"), (zipfile.ZIP_STORED, "python-stored")):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", method) as z:
            z.writestr("DATA/", b"")
            for entry, data in tree.items():
                z.writestr(entry, data)
        seed(name, buffer.getvalue())
finally:
    shutil.rmtree(work)
PY

[ "$seconds" = 0 ] && exit

# Each target in the background, at most one per core; its log and exit status are kept for the table.
fuzz() {
    local name=$1 binary=$2
    mkdir -p "$dir/corpus/$name"
    local status=0
    (cd "$dir" && "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$name-" "$dir/corpus/$name") >"$dir/$name.log" 2>&1 || status=$?
    echo "$status" >"$dir/$name.status"
}
names=()
for binary in "$dir"/tests/fuzz/*_fuzz; do
    name=$(basename "$binary" _fuzz)
    names+=("$name")
    rm -f "$dir/$name.status"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz "$name" "$binary" &
done
wait

failed=()
printf '%-20s %12s %8s %8s  %s\n' target executions exec/s cov result
for name in "${names[@]}"; do
    log="$dir/$name.log"
    result=clean
    if [ "$(cat "$dir/$name.status" 2>/dev/null)" != 0 ]; then
        result="FOUND SOMETHING (see $log)"
        failed+=("$name")
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)   # none when the first input fails
    printf '%-20s %12s %8s %8s  %s\n' "$name" "${executions:-?}" "${rate:-?}" "${cov:-?}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings in: ${failed[*]}" >&2
    exit 1
fi
