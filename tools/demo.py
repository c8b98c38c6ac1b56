"""demo.py: the demo behind tools/demo.sh. `qxconf disks --pack` packs a demo product folder onto a
1.44 MB floppy image beside the built INSTALL.COM, as QXPACKS.EXE, our extractor with the product
compressed behind it; C: is a host folder. With a display, DOSBox opens a
window at A:INSTALL; without one, `qxconf try --headless` installs the release with Enter and y
typed and prints the final screen as text. --png FILE also draws the entry screen, as it stands at
the prompt, with the adapter's own code-page 437 font (try's --png-entry). --web instead builds the release's web page with
`qxconf web` and prints the command that serves it; it starts no server itself."""
import argparse
import json
import os
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "dosbox"))

PRODUCT = {
    "README.TXT": b"QX demo product, installed by INSTALL.COM.\r\n",
    "GO.BAT": b"@echo off\r\ntype README.TXT\r\ntype DOCS\\MANUAL.TXT\r\n",
    "QX.DAT": bytes(range(256)) * 16,
    "DOCS/MANUAL.TXT": b"The demo product's manual, unpacked into its own folder.\r\n" * 40,
}


def framed(rows):
    """The screen's rows as 80-column text inside a frame."""
    edge = "+" + "-" * 80 + "+"
    return "\n".join([edge] + ["|" + row.ljust(80) + "|" for row in rows] + [edge])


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
        command = [qxconf, "try", release, "--headless", "--drive-c", machine.c, "--json"]
        tried = subprocess.run(command + (["--png-entry", options.png] if options.png else []),
                               capture_output=True, text=True)
        end = json.loads(tried.stdout) if tried.stdout else {"error": tried.stderr}
        if "error" in end:
            sys.exit(end["error"])
        print(framed(end["screen"]))
        print("DOS prompt left in %s; exit code %d." % (end["directory"], end["exit_code"]))
        if options.png:
            print("Entry screen rendered into %s." % options.png)
    arrived = sorted(os.path.relpath(os.path.join(folder, name), machine.c_path("QX"))
                     for folder, _, names in os.walk(machine.c_path("QX")) for name in names)
    print("C:\\QX is the host folder %s, holding: %s" % (machine.c_path("QX"),
                                                         ", ".join(arrived) or "nothing"))
    print("Floppy image: %s" % machine.image)


if __name__ == "__main__":
    main()
