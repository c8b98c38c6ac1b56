// web_page.cpp: index.html of the web folder: the player's screen, keys to the emulator, the disk
// swap, all from the folder itself.
#include "tools/qxconf/web.h"

namespace {

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) text.replace(at, what.size(), with);
}

// The player is the emulator interface of js-dos (player/emulators.js) over DOSBox-X in
// WebAssembly; its keys are js-dos's key codes. The disk swap is DOSBox-X's own "swap floppy"
// event, which moves A: to the next image of its imgmount list.
const char Page[] = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>@NAME@</title>
<style>
body { background: #222; color: #eee; font-family: sans-serif; margin: 1em auto; max-width: 760px; }
canvas { display: block; width: 720px; height: 400px; background: #000; outline: none; image-rendering: pixelated; }
button { font-size: 1em; margin-right: 0.5em; }
p { margin: 0.5em 0; }
</style>
</head>
<body>
<h1>@NAME@</h1>
<p id="hint">Press Enter to install, then Y</p>
<canvas id="screen" width="720" height="400" tabindex="0"></canvas>
<p><span id="drive"></span></p>
<p><button id="insert"></button><button id="again">Start again</button></p>
<script src="player/emulators.js"></script>
<script>
"use strict";
const DISKS = @DISKS@;
const KEYS = { Enter: 257, NumpadEnter: 257, Escape: 256, Backspace: 259, Tab: 258, Space: 32,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, Insert: 260, Delete: 261,
    Home: 268, End: 269, PageUp: 266, PageDown: 267, ShiftLeft: 340, ShiftRight: 344,
    ControlLeft: 341, ControlRight: 345, AltLeft: 342, AltRight: 346, Minus: 45, Equal: 61,
    BracketLeft: 91, BracketRight: 93, Backslash: 92, Semicolon: 59, Quote: 39, Comma: 44,
    Period: 46, Slash: 47, Backquote: 96, Pause: 284 };
function keyCode(code) {
    if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
    if (/^F([1-9]|1[01])$/.test(code)) return 289 + Number(code.slice(1));
    return KEYS[code];
}
const qx = window.qx = { disk: 1, ci: null, started: Date.now() };
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const insert = document.getElementById("insert");
function showDisk() {
    document.getElementById("drive").textContent = "Disk " + qx.disk + " of " + DISKS + " is in drive A:";
    insert.textContent = qx.disk < DISKS ? "Insert disk " + (qx.disk + 1) + " (F12)" : "All disks inserted";
    insert.disabled = qx.disk >= DISKS;
}
qx.insertNext = function () {
    if (!qx.ci || qx.disk >= DISKS) return;
    qx.ci.sendBackendEvent({ type: "wc-trigger-event", event: "hand_swapimg" });
    qx.disk += 1;
    showDisk();
    canvas.focus();
};
insert.addEventListener("click", qx.insertNext);
document.getElementById("again").addEventListener("click", () => location.reload());
function send(event, pressed) {
    if (event.code === "F12") {
        if (pressed) qx.insertNext();
    } else {
        const code = keyCode(event.code);
        if (code === undefined || !qx.ci) return;
        qx.ci.sendKeyEvent(code, pressed);
    }
    event.preventDefault();
}
canvas.addEventListener("keydown", (event) => send(event, true));
canvas.addEventListener("keyup", (event) => send(event, false));
async function start() {
    showDisk();
    emulators.pathPrefix = "player/";
    const bundle = new Uint8Array(await (await fetch("release.jsdos")).arrayBuffer());
    const ci = await emulators.dosboxXDirect(bundle);
    let image = null;
    ci.events().onFrameSize((width, height) => { canvas.width = width; canvas.height = height; image = null; });
    ci.events().onFrame((rgb, rgba) => {
        if (!image || image.width !== canvas.width) image = context.createImageData(canvas.width, canvas.height);
        const pixels = image.data;
        if (rgba) pixels.set(rgba);
        else for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
            pixels[i] = rgb[j]; pixels[i + 1] = rgb[j + 1]; pixels[i + 2] = rgb[j + 2]; pixels[i + 3] = 255;
        }
        context.putImageData(image, 0, 0);
    });
    qx.ci = ci;
    canvas.focus();
}
start().catch((error) => { document.getElementById("hint").textContent = "The player did not start: " + error; });
</script>
</body>
</html>
)PAGE";

}  // namespace

std::string WebPage(const std::string& name, size_t disks) {
    std::string page = Page;
    Replace(page, "@NAME@", Escaped(name));
    Replace(page, "@DISKS@", std::to_string(disks));
    return page;
}
