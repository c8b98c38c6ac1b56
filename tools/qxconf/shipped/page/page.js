// page.js: the web page's own script: keys to the emulator, the hint and the disk button that follow
// its screen, C: kept in the browser between visits. qxconf fills in the disks and the kept settings.
// The player is the emulator interface of js-dos (player/emulators.js) over DOSBox-X in
// WebAssembly; its keys are js-dos's key codes.
"use strict";
const DISKS = @DISKS@;
const KEYS = { Enter: 257, NumpadEnter: 335, Escape: 256, Backspace: 259, Tab: 258, Space: 32,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, Insert: 260, Delete: 261,
    Home: 268, End: 269, PageUp: 266, PageDown: 267, ShiftLeft: 340, ShiftRight: 344,
    ControlLeft: 341, ControlRight: 345, AltLeft: 342, AltRight: 346, Minus: 45, Equal: 61,
    BracketLeft: 91, BracketRight: 93, Backslash: 92, Semicolon: 59, Quote: 39, Comma: 44,
    Period: 46, Slash: 47, Backquote: 96, Pause: 284, NumLock: 282, NumpadDecimal: 330,
    NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333, NumpadAdd: 334 };
// A keypad digit (or its point) as the browser's NumLock reads it: the digit itself when it is
// on, else the key it then stands for (Home, Del, ...), as DOS takes the keypad with NumLock off.
function keyCode(code, key) {
    if (/^Numpad([0-9]|Decimal)$/.test(code) && /^[0-9.]$/.test(key)) return key.charCodeAt(0);
    if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
    if (/^Numpad[0-9]$/.test(code)) return 320 + Number(code.slice(6));
    if (/^F([1-9]|1[01])$/.test(code)) return 289 + Number(code.slice(1));
    return KEYS[code];
}
const KEPT_CONF = @KEPT_CONF@;
const qx = window.qx = { disk: 1, wanted: 0, finished: false, ci: null };
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const insert = document.getElementById("insert");
const hint = document.getElementById("hint");

// What the installer's screen shows, first match first: a line anywhere on it, or the last line,
// where the installer waits for a key (the lines read without trailing blanks and the cursor,
// blank ones left out); the hint for it, and the disk it asks for.
const STATES = [
    { any: /Installation Completed!/, done: true, hint: () => "Installed. This browser keeps C: for your next visit; 'Start again' empties it and installs anew" },
    { any: /Installation Canceled!/, hint: () => "The installation was canceled; the reason is on the screen. 'Start again' installs anew" },
    { any: /PRESS ENTER to ACCEPT[^]*\n[A-Z]:\\[^\n]*>$/, hint: () => "The installer ended without installing; 'Start again' runs it anew" },
    { last: /Insert DISK (\d+)/, hint: (disk) => qx.disk === disk ? "Disk " + disk + " is in drive A: press Enter"
        : "The installer asks for disk " + disk + ": press 'Insert disk " + disk + "' (or F12), then Enter" },
    { last: /IS THIS CORRECT\?/, hint: () => "Press Y to install into the folder shown, N to cancel" },
    { last: /PRESS ENTER to ACCEPT/, hint: () => "Press Enter to install into the folder offered, then Y to confirm" },
    { any: /IS THIS CORRECT\?/, hint: () => "Installing from disk " + qx.disk + " of " + DISKS },
];
function showDisk() {
    document.getElementById("drive").textContent = "Disk " + qx.disk + " of " + DISKS + " is in drive A:";
    const asked = qx.wanted > 0 && qx.wanted !== qx.disk;
    insert.textContent = asked ? "Insert disk " + qx.wanted + " (F12)" : "Insert the disk the installer asks for (F12)";
    insert.disabled = !asked;
}
// Reads the screen; the hint and the disk button follow what it shows. A screen that shows none
// of the states (the player starting, the DOS prompt of a kept C:) leaves the hint as it stands.
let fonts = null;
qx.screen = () => (fonts ? screenText.read(canvas, fonts) : []);
function follow() {
    const lines = qx.screen().map((line) => line.replace(/_?\s*$/, "")).filter((line) => line);
    let match = null;
    const state = STATES.find((s) => (match = s.any ? lines.join("\n").match(s.any) : (lines[lines.length - 1] || "").match(s.last)));
    const disk = match && match[1] ? Number(match[1]) : 0;
    if (disk !== qx.wanted) { qx.wanted = disk; showDisk(); }
    if (state && state.done && !qx.finished) { qx.finished = true; qx.save(true); }
    if (state) hint.textContent = state.hint(disk);
}
// DOSBox-X's "swap floppy" event moves A: to the next image of its imgmount list, after the last
// to the first: as many as take the drive from the disk in it to the one asked for.
qx.insertWanted = function () {
    if (!qx.ci || insert.disabled) return;
    for (; qx.disk !== qx.wanted; qx.disk = qx.disk % DISKS + 1) qx.ci.sendBackendEvent({ type: "wc-trigger-event", event: "hand_swapimg" });
    showDisk();
    follow();
    canvas.focus();
};
insert.addEventListener("click", qx.insertWanted);
// Every key the canvas takes is the emulator's, not the browser's (Tab, Space, the arrows, F12).
function send(event, pressed) {
    if (event.code === "F12") {
        if (pressed) qx.insertWanted();
    } else {
        const code = keyCode(event.code, event.key);
        if (code === undefined || !qx.ci) return;
        qx.ci.sendKeyEvent(code, pressed);
    }
    event.preventDefault();
}
canvas.addEventListener("keydown", (event) => send(event, true));
canvas.addEventListener("keyup", (event) => send(event, false));

// The C: the emulator wrote, kept between visits in the browser's IndexedDB, one record for each
// page address: the player's bundle of the files changed since the start (the floppies are
// read-only, so only C:), passed to it again as a second bundle on the next visit, and whether the
// installation had finished.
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
    put(record) { return this.run("readwrite", (records) => records.put(record, location.pathname)); },
    clear() { return this.run("readwrite", (records) => records.delete(location.pathname)); },
};
let keeping = true, saving = Promise.resolve(), shape = null;
function stopKeeping(error) {
    keeping = false;
    document.getElementById("kept").textContent = "This browser cannot keep C: between visits (" + error + ")";
}
// C:'s folders, names and sizes, null for an empty C:: a save is made when they change, and
// whenever the page is hidden.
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
        await store.put({ changes, finished: qx.finished });
    }
    shape = now;
}
qx.save = (always) => (saving = saving.then(() => saveC(always)).catch(stopKeeping));
// Whether the browser holds C: as the emulator has it now, and what it holds.
qx.isKept = async () => keeping && shape !== null && shape === (await shapeOfC());
qx.kept = () => store.get();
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
    const [bundle, wasm] = await Promise.all(["release.jsdos", "player/wdosbox-x.wasm"].map(async (file) => new Uint8Array(await (await fetch(file)).arrayBuffer())));
    fonts = screenText.fontsOf(wasm);
    // The page of an earlier qxconf kept the bundle alone, with no mark of a finished installation:
    // taken as one, as that page took it, so that a new upload of the release keeps its visitors' C:.
    const record = await store.get().catch((error) => stopKeeping(error));
    const kept = record instanceof Uint8Array ? { changes: record, finished: true } : record;
    let init = bundle;
    if (kept) {
        init = [await emulators.bundleUpdateConfig(bundle, { dosboxConf: KEPT_CONF, jsdosConf: { version: emulators.version } }), kept.changes];
        qx.finished = kept.finished;
        hint.textContent = kept.finished ? "C: holds what was installed on an earlier visit; 'Start again' empties it and installs anew"
            : "The installation of an earlier visit did not finish: C: holds only part of it. 'Start again' empties C: and installs anew";
    } else hint.textContent = "The installer is starting";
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
    setInterval(follow, 500);
    canvas.focus();
}
start().catch((error) => { hint.textContent = "The player did not start: " + error; });
