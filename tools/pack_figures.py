"""pack_figures.py: the extractor's figures for tools/figures.sh: its size and memory, a product
packed by `qxconf disks --pack` against `zip -9` of the same folder, the disks it needs against the
copy mode, and its extraction in DOSBox against COPY of the same unpacked files."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

build, top = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(top, "tests", "dosbox"))
os.environ.setdefault("QX_INSTALL_COM", os.path.join(build, "INSTALL.COM"))
os.environ.setdefault("QX_HELPERS", os.path.join(build, "tests", "dosbox", "helpers"))
os.environ.setdefault("QX_QXCONF", os.path.join(build, "tools", "qxconf"))
import harness
import test_pack

QXCONF = os.path.join(build, "tools", "qxconf")
extractor = os.path.join(build, "QXUNZIP.EXE")
size = os.path.getsize(extractor)
stack_top = next(int(line.split()[0], 16) for line in open(os.path.join(build, "QXUNZIP.map"))
                 if line.split()[1:3] == ["__stack_top", "="])
needs = 256 + stack_top

# What the installer leaves the archive it runs: MEMFREE.COM in the archive's place prints the block
# DOS gave it, with INSTALL.COM and the command interpreter it started still in memory.
with harness.Machine() as machine:
    machine.a_image({"INSTALL.COM": harness.configured(ArchiveName="MEMFREE"), "MEMFREE.COM": harness.helper("MEMFREE.COM")})
    machine.run(["A:", "INSTALL", machine.dump("END")], harness.keys(harness.ENTER, "y"))
    line = next(row for row in machine.read_dump("END").screen() if row.startswith("MEMORY "))
left = int(line.split()[1]) * 16
print("QXUNZIP.EXE: %d bytes; memory it takes: %d bytes (PSP and its one segment up to the stack top);"
      " the installer leaves its archive %d bytes in DOSBox's 640 KB" % (size, needs, left))

# The test's product flattened into one folder, with 80 of its small files and a 300 KB text in
# place of its random megabyte, so that the copy mode can carry it too (a disk's root holds 111
# files, and no file may be larger than a disk).
product = {name.split("/")[-1]: data for name, data in test_pack.product_files().items()
           if not name.startswith("DATA/LEVELS/L") or int(name[-7:-4]) < 80}
product["BIG.DAT"] = (b"".join(product[n] for n in sorted(product) if n.endswith(".LVL")) * 8)[:300000]
work = tempfile.mkdtemp()
try:
    folder = os.path.join(work, "product")
    test_pack.write_tree(folder, product)
    raw = sum(len(d) for d in product.values())
    disks = {}
    for mode in ("--pack", "--product"):
        out = os.path.join(work, mode.strip("-") + "-disks")
        subprocess.run([QXCONF, "disks", harness.INSTALL_COM, "--size", "360K", "--out", out, mode, folder],
                       check=True, capture_output=True)
        disks[mode] = sorted(os.path.join(out, n) for n in os.listdir(out) if n.endswith(".IMG"))
    archives = [harness.read_image(image, name) for image in disks["--pack"]
                for name in harness.image_names(image) if name.startswith("QXPACKS")]
    packed = sum(len(a) - size for a in archives)
    zipped = os.path.join(work, "product.zip")
    subprocess.run(["zip", "-9", "-r", "-q", "-X", zipped, "."], cwd=folder, check=True)
    print("product of %d files, %d bytes: packed %d bytes (%.1f%%), zip -9 %d bytes (%.1f%%); ours/zip %.3f"
          % (len(product), raw, packed, 100.0 * packed / raw, os.path.getsize(zipped),
             100.0 * os.path.getsize(zipped) / raw, packed / os.path.getsize(zipped)))
    print("360K disks needed: pack mode %d, copy mode %d" % (len(disks["--pack"]), len(disks["--product"])))

    def session(files, steps):
        with harness.Machine() as machine:
            machine.a_folder(files)
            start = time.monotonic()
            machine.run(steps, limit=240)
            return time.monotonic() - start

    empty = session({"EMPTY.COM": b"\xcd\x20"}, ["A:\\EMPTY"])
    names = ["QXPACKS%d" % n for n in range(1, len(archives) + 1)]
    unpack = session({n + ".EXE": a for n, a in zip(names, archives)},
                     ["C:", "MD T", "CD T"] + ["A:\\%s > NUL" % n for n in names])
    copy = session(product, ["C:", "MD T", "COPY A:\\*.* C:\\T > NUL"])
    # DOSBox's COPY between mounted folders runs as host code, the extractor as emulated code.
    print("DOSBox (cycles=max), one run each: extraction %.2f s, COPY of the unpacked files %.2f s,"
          " an empty program %.2f s; extraction/COPY %.1f, beyond the empty program's run %.1f"
          % (unpack, copy, empty, unpack / copy, (unpack - empty) / max(copy - empty, 0.01)))
finally:
    shutil.rmtree(work)
