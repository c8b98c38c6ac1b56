#!/usr/bin/env bash
# figures.sh: the numbers of the built programs: the size of INSTALL.COM and what packing it gives
# (the linked image, the stub, the stream), the size of QXUNZIP.EXE, the memory each needs to be
# loaded and keeps after shrinking its block at start-up, the DOS calls of an installation and of a
# setup run on the simulated PC, the wall time of the installation and of the setup run in headless
# DOSBox against their floors (tests/dosbox/floors.py) and of the installation against an empty DOS
# program and against the linked file unpacked (what the stub costs at start-up), each the median
# and range of ratios of interleaved pairs, the installation's wall time under each engine of the
# DOSBox tests, how deep the stacks of INSTALL.COM and QXUNZIP.EXE go in their deepest runs under
# each engine (tests/dosbox/test_stack.py; DOSBox 0.74 plays a 386, DOSBox-X an 8086), the
# extractor's figures (tools/pack_figures.py), the emulated figures at a fixed speed, which repeat
# on every run, in DOSBox 0.74 at 3000 cycles and in DOSBox-X as an 8086 at 240, the emulator's own
# speed for a 4.77 MHz 8088 (tools/emulated_figures.py), and the executions a second of each fuzz
# target (FUZZ_SECONDS each, default 10; 0 leaves them out).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target install_com qxunzip_exe qxconf dos_calls dos_pack dosbox_helpers >/dev/null

program=$build/INSTALL.COM
linked=$build/dos/INSTALL.COM
echo "INSTALL.COM: $(stat -c %s "$program") bytes, packed from the linked file of $(stat -c %s "$linked") bytes"
echo "QXUNZIP.EXE: $(stat -c %s "$build/QXUNZIP.EXE") bytes"
# The packer says what the packing gives; packed once more, into a file of its own.
repacked=$(mktemp)
"$build/tools/dos_pack" "$linked" "$build/dos/unpack.bin" "$repacked"
cmp -s "$repacked" "$program" || echo "INSTALL.COM differs from a packing of its linked file" >&2
rm -f "$repacked"

# What DOS must give a program to load it: the PSP (16 paragraphs), the load module and the
# header's minimum beyond it. Start-up keeps the PSP and the one segment up to the top of the stack.
for file in INSTALL.COM QXUNZIP.EXE; do
    needed=$(python3 -c 'import struct, sys
last, pages, _, header, minimum = struct.unpack_from("<5H", open(sys.argv[1], "rb").read(), 2)
print(16 + (pages * 512 - (512 - last) % 512 + 15) // 16 - header + minimum)' "$build/$file")
    stack_top=$(awk '$2 == "__stack_top" && $3 == "=" { print $1; exit }' "$build/${file%.*}.map")
    kept=$((16 + (stack_top + 15) / 16))
    echo "$file: memory needed to load $needed paragraphs ($((needed * 16)) bytes), kept after start-up" \
         "$kept paragraphs ($((kept * 16)) bytes; stack top at $stack_top)"
done

"$build/tools/dos_calls" "$program"

QX_LINKED=$linked QX_INSTALL_COM=$program QX_HELPERS=$build/tests/dosbox/helpers QX_QXCONF=$build/tools/qxconf QX_QXUNZIP_EXE=$build/QXUNZIP.EXE \
    python3 - "$top/tests/dosbox" <<'PY'
import os, sys, time
sys.path.insert(0, sys.argv[1])
import floors
import harness

def played(name, engine):
    """The engine's name and the processor it plays (DOSBox 0.74 can be no other than a 386)."""
    return "%s (%s)" % (name, engine.defaults.get("cpu", "386"))

def took(files, steps, typed=(), engine=harness.Dosbox):
    with harness.Machine(engine=engine) as machine:
        machine.a_image(files)
        start = time.monotonic()
        machine.run(steps, typed)
        return time.monotonic() - start

def ratio(pairs, first, second):
    """The median and the range of the ratios of `pairs` runs of each, taken in turns, so that a
    change in the host's load falls on both alike."""
    ratios = sorted(took(*first) / took(*second) for _ in range(pairs))
    return "median %.2f (%.2f-%.2f of %d pairs)" % (ratios[len(ratios) // 2], ratios[0], ratios[-1], pairs)

PAIRS = 5
runs = floors.runs()
for name in ("installation", "setup"):
    print("DOSBox wall time of the %s against its floor: %s" % (name, ratio(PAIRS, runs[name], runs[name + " floor"])))
print("DOSBox wall time of the installation against an empty program: %s"
      % ratio(PAIRS, runs["installation"], ({"EMPTY.COM": b"\xcd\x20"}, ["A:\\EMPTY"])))
files, steps, typed = runs["installation"]
with open(os.environ["QX_LINKED"], "rb") as f:
    unpacked = (dict(files, **{"INSTALL.COM": f.read()}), steps, typed)
print("DOSBox wall time of the installation against the linked file unpacked: %s"
      % ratio(PAIRS, runs["installation"], unpacked))
print("Wall time of the installation scenario, median of %d, by engine: " % PAIRS
      + ", ".join("%s %.2f s" % (played(name, engine), sorted(took(*runs["installation"], engine=engine) for _ in range(PAIRS))[PAIRS // 2])
                  for name, engine in harness.ENGINES.items()))

import test_stack
for name, engine in harness.ENGINES.items():
    for program, stack_runs in (("INSTALL.COM", test_stack.installer_runs), ("QXUNZIP.EXE", test_stack.extractor_runs)):
        found = [(run, depth) for run, _, depth in stack_runs(engine)]
        size = next((depth[0] for _, depth in found if depth), 0)
        print("stack of %s under %s, bytes used of its %d by the runs of test_stack.py: %s" % (program, played(name, engine), size,
              ", ".join("%s %s" % (run, depth[1] if depth else "(no floor found)") for run, depth in found)))

import test_memory
for name, engine in harness.ENGINES.items():
    os.environ["QX_ENGINE"] = name
    print("memory table under %s, by our extractor and by copy:" % played(name, engine))
    for line in test_memory.table():
        print("  " + line)
PY

python3 "$top/tools/pack_figures.py" "$build" "$top"
python3 "$top/tools/emulated_figures.py" "$build" "$top"

seconds=${FUZZ_SECONDS:-10}
if [ "$seconds" -gt 0 ]; then
    echo "fuzzing, $seconds s a target:"
    bash "$top/tools/fuzz.sh" "$seconds"
fi
