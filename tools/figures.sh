#!/usr/bin/env bash
# figures.sh: a few numbers of the built programs: the size of INSTALL.COM, the memory it keeps after
# shrinking its block at start-up, the DOS calls of an installation and of a setup run on the
# simulated PC, the wall time of a headless DOSBox installation against an empty DOS program, the
# wall time of that installation under each engine of the DOSBox tests, and the extractor's figures
# (tools/pack_figures.py).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target install_com qxunzip_exe qxconf dos_calls dosbox_helpers >/dev/null

program=$build/INSTALL.COM
echo "INSTALL.COM: $(stat -c %s "$program") bytes"

# Start-up keeps the PSP (16 paragraphs) and the one segment up to the top of the stack.
stack_top=$(awk '$2 == "__stack_top" && $3 == "=" { print $1; exit }' "$build/INSTALL.map")
kept=$((16 + (stack_top + 15) / 16))
echo "memory kept after start-up: $kept paragraphs ($((kept * 16)) bytes; stack top at $stack_top)"

"$build/tools/dos_calls" "$program"

QX_INSTALL_COM=$program QX_HELPERS=$build/tests/dosbox/helpers python3 - "$top/tests/dosbox" <<'PY'
import sys, time
sys.path.insert(0, sys.argv[1])
import harness

def best_of(runs, files, steps, typed=(), engine=harness.Dosbox):
    times = []
    for _ in range(runs):
        with harness.Machine(engine=engine) as machine:
            machine.a_image(files)
            start = time.monotonic()
            machine.run(steps, typed)
            times.append(time.monotonic() - start)
    return min(times)

INSTALLATION = ({"INSTALL.COM": harness.program(),
                 "QXPACKS.EXE": harness.archive({"README.TXT": b"demo\r\n"})},
                ["A:", "INSTALL", harness.Machine.dump("END")], harness.keys(harness.ENTER, "y"))
empty = best_of(3, {"EMPTY.COM": b"\xcd\x20"}, ["A:\\EMPTY"])
install = best_of(3, *INSTALLATION)
print("DOSBox wall time, best of 3: installation %.2f s, empty program %.2f s, ratio %.2f"
      % (install, empty, install / empty))
print("Wall time of the installation scenario, best of 3, by engine: "
      + ", ".join("%s %.2f s" % (name, best_of(3, *INSTALLATION, engine=engine))
                  for name, engine in harness.ENGINES.items()))
PY

python3 "$top/tools/pack_figures.py" "$build" "$top"
