// web_page.cpp: index.html of the web folder: the player's screen, keys to the emulator, the disk
// swap, the C: kept between visits, all from the folder itself.
#include <nlohmann/json.hpp>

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
<p id="kept"></p>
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
const KEPT_CONF = @KEPT_CONF@;
const qx = window.qx = { disk: 1, ci: null, started: Date.now() };
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const insert = document.getElementById("insert");
const hint = document.getElementById("hint");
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

// The C: the emulator wrote, kept between visits in the browser's IndexedDB, one record for each
// page address: the player's bundle of the files changed since the start (the floppies are
// read-only, so only C:), passed to it again as a second bundle on the next visit.
const store = {
    run(mode, act) {
        return new Promise((resolve, reject) => {
            const opening = indexedDB.open("qx-web", 1);
            opening.onupgradeneeded = () => opening.result.createObjectStore("c");
            opening.onerror = () => reject(opening.error);
            opening.onsuccess = () => {
                const db = opening.result, transaction = db.transaction("c", mode), request = act(transaction.objectStore("c"));
                transaction.oncomplete = () => { db.close(); resolve(request.result); };
                transaction.onerror = transaction.onabort = () => { db.close(); reject(transaction.error); };
            };
        });
    },
    get() { return this.run("readonly", (records) => records.get(location.pathname)); },
    put(bytes) { return this.run("readwrite", (records) => records.put(bytes, location.pathname)); },
    clear() { return this.run("readwrite", (records) => records.delete(location.pathname)); },
};
let keeping = true, saving = Promise.resolve(), shape = null;
function stopKeeping(error) {
    keeping = false;
    document.getElementById("kept").textContent = "This browser cannot keep C: between visits (" + error + ")";
}
// C:'s folders, names and sizes: a save is made when they change, and whenever the page is hidden.
async function shapeOfC() {
    const c = ((await qx.ci.fsTree()).nodes || []).find((node) => node.name === "c");
    return c && c.nodes && c.nodes.length ? JSON.stringify(c.nodes) : null;
}
async function saveC(always) {
    if (!qx.ci || !keeping) return;
    const now = await shapeOfC();
    if (!always && now === shape) return;
    if (now === null) await store.clear();
    else {
        const changes = await qx.ci.persist(true);
        if (!keeping || !changes) return;
        await store.put(changes);
    }
    shape = now;
}
qx.save = (always) => (saving = saving.then(() => saveC(always)).catch(stopKeeping));
// Whether the browser holds C: as the emulator has it now.
qx.isKept = async () => keeping && shape !== null && shape === (await shapeOfC());
document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") qx.save(true); });
window.addEventListener("pagehide", () => qx.save(true));
document.getElementById("again").addEventListener("click", async () => {
    keeping = false;
    await saving;
    await store.clear().catch(() => {});
    location.reload();
});

async function start() {
    showDisk();
    emulators.pathPrefix = "player/";
    const bundle = new Uint8Array(await (await fetch("release.jsdos")).arrayBuffer());
    const kept = await store.get().catch((error) => stopKeeping(error));
    let init = bundle;
    if (kept) {
        init = [await emulators.bundleUpdateConfig(bundle, { dosboxConf: KEPT_CONF, jsdosConf: { version: emulators.version } }), kept];
        hint.textContent = "C: holds what was installed on an earlier visit; 'Start again' empties it and installs anew";
    }
    const ci = await emulators.dosboxXDirect(init);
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
    if (kept) shape = await shapeOfC();
    setInterval(() => qx.save(false), 2000);
    canvas.focus();
}
start().catch((error) => { hint.textContent = "The player did not start: " + error; });
</script>
</body>
</html>
)PAGE";

}  // namespace

std::string WebPage(const std::string& name, size_t disks, const std::string& kept_conf) {
    std::string page = Page;
    Replace(page, "@KEPT_CONF@", nlohmann::json(kept_conf).dump());
    Replace(page, "@NAME@", Escaped(name));
    Replace(page, "@DISKS@", std::to_string(disks));
    return page;
}
