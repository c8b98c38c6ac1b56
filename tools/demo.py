"""demo.py: the demo behind tools/demo.sh. `qxconf disks --pack` packs a demo product folder onto a
1.44 MB floppy image beside the built INSTALL.COM, as QXPACKS.EXE, our extractor with the product
compressed behind it; C: is a host folder. With a display, DOSBox opens a
window at A:INSTALL; without one, the installer runs headless with Enter and y typed, and the final
screen is printed as text. --png FILE also renders the entry screen, as it stands at the prompt,
with the adapter's own code-page 437 font. --web instead builds the release's web page with
`qxconf web` and prints the command that serves it; it starts no server itself."""
import argparse
import json
import os
import struct
import subprocess
import sys
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "dosbox"))

PRODUCT = {
    "README.TXT": b"QX demo product, installed by INSTALL.COM.\r\n",
    "GO.BAT": b"@echo off\r\ntype README.TXT\r\ntype DOCS\\MANUAL.TXT\r\n",
    "QX.DAT": bytes(range(256)) * 16,
    "DOCS/MANUAL.TXT": b"The demo product's manual, unpacked into its own folder.\r\n" * 40,
}

PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def framed(dump):
    """The screen as 80-column text inside a frame."""
    edge = "+" + "-" * dump.columns + "+"
    return "\n".join([edge] + ["|" + dump.row(r) + "|" for r in range(1, dump.rows + 1)] + [edge])


def write_png(path, dump):
    """Renders the cells of `dump` with its 8x16 font: 8 by 16 pixels a cell, colours from the
    attributes (blink off), the cursor as an underline."""
    width, height = dump.columns * 8, dump.rows * 16
    lines = []
    for y in range(height):
        row, line = y // 16 + 1, bytearray(b"\0")
        for column in range(1, dump.columns + 1):
            char, attribute = dump.cells(row)[column - 1], dump.attribute(row, column)
            bits = dump.font[char * 16 + y % 16]
            if (row, column) == dump.cursor and y % 16 in (13, 14):
                bits = 0xFF
            fore, back = PALETTE[attribute & 15], PALETTE[attribute >> 4 & 7]
            for x in range(8):
                line += (fore if bits & 0x80 >> x else back).to_bytes(3, "big")
        lines.append(bytes(line))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(lines), 9)))
        f.write(chunk(b"IEND", b""))


def web_page(qxconf, root):
    """The release in root/release as a web page in root/page, by a release file naming both."""
    release_file = os.path.join(root, "qx.toml")
    with open(release_file, "w") as f:
        f.write('program = %s\nout = "release"\n[disks]\nsize = "1.44M"\npack = "product"\n'
                '[web]\nout = "page"\nname = "QX Demo"\n' % json.dumps(os.environ["QX_INSTALL_COM"]))
    made = subprocess.run([qxconf, "web", release_file, "--json"], capture_output=True, text=True)
    if made.returncode:
        sys.exit(made.stdout + made.stderr)
    page = json.loads(made.stdout)
    print("Web page: %s (%d bytes in all, player %s)." % (page["out"], page["bytes"], page["player"]))
    print("Serve it with:\n    python3 -m http.server --bind 127.0.0.1 --directory %s 8000" % page["out"])
    print("and open http://127.0.0.1:8000/ in a browser; Ctrl-C stops the server.")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--headless", action="store_true", help="no window even with a display")
    parser.add_argument("--png", help="render the entry screen at its prompt into this file")
    parser.add_argument("--web", action="store_true", help="build the release's web page instead of running it")
    options = parser.parse_args()
    # The harness runs DOSBox from folders of its own: every path it is given must hold from there.
    options.build = os.path.abspath(options.build)
    os.environ["QX_INSTALL_COM"] = os.path.join(options.build, "INSTALL.COM")
    os.environ["QX_HELPERS"] = os.path.join(options.build, "tests", "dosbox", "helpers")
    import harness

    machine = harness.Machine(os.path.join(options.build, "demo"), engine=harness.Dosbox)
    product, release = os.path.join(machine.root, "product"), os.path.join(machine.root, "release")
    for name, data in PRODUCT.items():
        path = os.path.join(product, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    qxconf = os.path.join(options.build, "tools", "qxconf")
    packed = subprocess.run([qxconf, "disks", harness.INSTALL_COM,
                             "--size", "1.44M", "--out", release, "--pack", product],
                            check=True, capture_output=True, text=True)
    print(packed.stdout, end="")
    machine.image = os.path.join(release, "DISK1.IMG")
    if options.web:
        return web_page(qxconf, machine.root)
    if os.environ.get("DISPLAY") and not options.headless:
        print("DOSBox opens at A:INSTALL. Press Enter to accept C:\\QX and y to confirm; type EXIT"
              " at the DOS prompt to close the window.")
        subprocess.run(["dosbox", "-c", "imgmount a %s -t floppy" % machine.image,
                        "-c", "mount c %s" % machine.c, "-c", "A:", "-c", "INSTALL"],
                       env=dict(os.environ, HOME=machine.engine.home), check=False)
    else:
        print("No display: running A:INSTALL headless in DOSBox, pressing Enter and y.")
        machine.run(["A:", "INSTALL", machine.dump("END")],
                    harness.keys(harness.SNAPSHOT, harness.ENTER, "y"))
        end = machine.read_dump("END")
        print(framed(end))
        print("DOS prompt left in %s; exit code %d." % (end.directory, end.exit_code))
        if options.png:
            write_png(options.png, end.snapshot)
            print("Entry screen rendered into %s." % options.png)
    arrived = sorted(os.path.relpath(os.path.join(folder, name), machine.c_path("QX"))
                     for folder, _, names in os.walk(machine.c_path("QX")) for name in names)
    print("C:\\QX is the host folder %s, holding: %s" % (machine.c_path("QX"),
                                                         ", ".join(arrived) or "nothing"))
    print("Floppy image: %s" % machine.image)


if __name__ == "__main__":
    main()
