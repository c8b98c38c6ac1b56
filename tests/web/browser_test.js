// browser_test.js: the web page of a two-disk pack-mode release in headless Chromium, read back
// from its screen at every step: a click on the disk button and F12 before the installer asks for
// a disk change nothing; N at the question ends the installer; Enter and y; a reload at the second disk's prompt says the installation
// did not finish, and 'Start again' runs it anew; the disk button at that prompt, and the installed
// files read back from the emulator and compared byte for byte with the product; numpad keys at
// the DOS prompt, and keys the page keeps from the browser. A reload finds the same files on C:,
// and 'Start again' leaves C: empty at the entry screen, also after one more reload; a browser
// that refuses IndexedDB runs the installer all the same. The hint is checked at each step. Every
// request must stay on 127.0.0.1 and find its file. Usage: node browser_test.js QXCONF
// INSTALL.COM WORK-FOLDER; CHROMIUM names the browser when it is not `chromium` on PATH. The
// screenshots go into WORK-FOLDER.
"use strict";
const assert = require("assert");
const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require(path.join(__dirname, "..", "..", "tools", "web", "node_modules", "puppeteer-core"));

const [qxconf, program, work] = process.argv.slice(2);
const LIMIT_MS = 120000;
const ENTRY = " PRESS ENTER to ACCEPT: C:\\QX", DISK_2 = "Insert DISK 2 then press ENTER.", COMPLETED = "Installation Completed!";

// Random bytes do not pack: 400,000 of them fill more than one 360 KB disk.
function makeProduct(folder) {
    const files = { "DATA.BIN": crypto.randomBytes(400000), "README.TXT": Buffer.from("QX web test\r\n"),
                    "DOCS/MANUAL.TXT": Buffer.from("The manual.\r\n".repeat(300)) };
    for (const [name, bytes] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
        fs.writeFileSync(path.join(folder, name), bytes);
    }
    return files;
}

function makeRelease() {
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(work, { recursive: true });
    const product = makeProduct(path.join(work, "product"));
    fs.writeFileSync(path.join(work, "qx.toml"), [
        `program = ${JSON.stringify(program)}`, 'out = "release"',
        "[disks]", 'size = "360K"', 'pack = "product"', 'archive = "QX"',
        "[values]", "DefaultPath = 'C:\\QX'", "ExitInTarget = true",
        "[web]", 'out = "page"', 'name = "QX Web Test"', ""].join("\n"));
    execFileSync(qxconf, ["build", path.join(work, "qx.toml")], { stdio: "inherit" });
    const made = JSON.parse(execFileSync(qxconf, ["web", "--json", path.join(work, "qx.toml")]));
    return { product, bytes: made.bytes };
}

// The bytes of every file below `folder`, as web counts them.
function bytesBelow(folder) {
    return fs.readdirSync(folder, { withFileTypes: true }).reduce((sum, entry) => {
        const at = path.join(folder, entry.name);
        return sum + (entry.isDirectory() ? bytesBelow(at) : fs.statSync(at).size);
    }, 0);
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

function serve(folder) {
    const server = http.createServer((request, response) => {
        const file = path.join(folder, decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname));
        const name = file.endsWith("/") ? file + "index.html" : file;
        if (!name.startsWith(folder) || !fs.existsSync(name)) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { "Content-Type": TYPES[path.extname(name)] || "application/octet-stream" });
        response.end(fs.readFileSync(name));
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function chromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const folder of (process.env.PATH || "").split(":")) {
        if (fs.existsSync(path.join(folder, "chromium"))) return path.join(folder, "chromium");
    }
    throw new Error("chromium is not installed (tools/deps.sh installs it)");
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, test, deadline) {
    for (;;) {
        const value = await test();
        if (value) return value;
        if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
        await sleep(250);
    }
}

// The files under C: as the emulator holds them, by DOS path, base64-coded; null before the player
// has started.
async function installed(page) {
    return page.evaluate(async () => {
        if (!window.qx.ci) return null;
        const files = {};
        async function walk(node, at) {
            for (const child of node.nodes || []) {
                const name = at ? at + "/" + child.name : child.name;
                if (child.nodes) await walk(child, name);
                else {
                    const bytes = await window.qx.ci.fsReadFile("c/" + name);
                    let text = "";
                    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
                    files[name] = btoa(text);
                }
            }
        }
        const tree = await window.qx.ci.fsTree();
        const c = (tree.nodes || []).find((n) => n.name === "c");
        if (c) await walk(c, "");
        return files;
    });
}

// Waits until the screen shows `wanted`, as the page reads it, in a line or (`whole`) as a line;
// the screen's text goes into the error when it does not.
async function untilScreen(page, wanted, deadline, whole = false) {
    let lines = [];
    const shows = (line) => (whole ? line.trim() === wanted : line.includes(wanted));
    try {
        await until(`'${wanted}' on the screen`, async () => (lines = await page.evaluate(() => window.qx.screen())).some(shows), deadline);
    } catch (error) {
        error.message += ", the screen reads:\n" + lines.join("\n");
        throw error;
    }
}

const hintOf = (page) => page.$eval("#hint", (e) => e.textContent);
const driveOf = (page) => page.$eval("#drive", (e) => e.textContent);

// Waits until the hint says `wanted` (a pattern).
async function untilHint(page, wanted, deadline) {
    let now = "";
    try {
        await until(`the hint ${wanted}`, async () => wanted.test(now = await hintOf(page)), deadline);
    } catch (error) {
        error.message += ", it reads: " + now;
        throw error;
    }
}

// The files of C: once 'Start again' has run the installer anew on an empty C:.
async function startAgain(page, deadline) {
    await Promise.all([page.waitForNavigation(), page.click("#again")]);
    await untilScreen(page, ENTRY, deadline);
    await untilHint(page, /^Press Enter to install/, deadline);
    const c = await page.evaluate(async () => ((await window.qx.ci.fsTree()).nodes || []).find((node) => node.name === "c"));
    assert.deepStrictEqual(c.nodes || [], [], "C: after 'Start again'");
}

// Enter at the path offered and y: the installer then asks for disk 2, and the disk button for it.
async function installDisk1(page, deadline) {
    await page.focus("#screen");
    await page.keyboard.press("Enter");
    await untilHint(page, /^Press Y to install into the folder shown/, deadline);
    await page.keyboard.press("KeyY");
    await untilScreen(page, DISK_2, deadline);
    await untilHint(page, /^The installer asks for disk 2: press 'Insert disk 2'/, deadline);
    assert.strictEqual(await page.$eval("#insert", (e) => e.disabled), false, "the disk button at 'Insert DISK 2'");
    assert.match(await driveOf(page), /^Disk 1 of 2/);
}

async function main() {
    const { product, bytes } = makeRelease();
    const folder = path.join(work, "page");
    assert.strictEqual(bytes, bytesBelow(folder), "the bytes web counts");
    const server = await serve(folder);
    const address = `http://127.0.0.1:${server.address().port}/`;
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--user-data-dir=" + fs.mkdtempSync(path.join(work, "profile-"))];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true });
    const outside = [], failed = [];
    try {
        const watched = async () => {
            const page = await browser.newPage();
            await page.setRequestInterception(true);
            page.on("request", (request) => {
                if (new URL(request.url()).hostname !== "127.0.0.1" && !request.url().startsWith("data:") && !request.url().startsWith("blob:")) {
                    outside.push(request.url());
                    request.abort();
                } else request.continue();
            });
            page.on("response", (response) => { if (response.status() >= 400) failed.push(response.status() + " " + response.url()); });
            page.on("console", (message) => fs.appendFileSync(path.join(work, "console.log"), message.text() + "\n"));
            return page;
        };
        const page = await watched();
        const deadline = Date.now() + LIMIT_MS;
        const loaded = Date.now();
        await page.goto(address);
        assert.strictEqual(await page.title(), "QX Web Test");
        // The comment that opens the page stands before its doctype, which still sets standards mode.
        assert.strictEqual(await page.evaluate(() => document.compatMode), "CSS1Compat");
        assert.match(await page.$eval("link[rel=icon]", (e) => e.href), /^data:image\/svg\+xml,/);
        await untilScreen(page, ENTRY, deadline);
        const entry = Date.now() - loaded;
        await untilHint(page, /^Press Enter to install/, deadline);
        await page.screenshot({ path: path.join(work, "entry.png") });

        // Before the installer asks for a disk, neither the button nor F12 changes it.
        assert.strictEqual(await page.$eval("#insert", (e) => e.disabled), true, "the disk button at the entry screen");
        await page.$eval("#insert", (e) => e.click());
        await page.focus("#screen");
        await page.keyboard.press("F12");
        assert.match(await driveOf(page), /^Disk 1 of 2/);

        // N at the question ends the installer, and the hint says so.
        await page.keyboard.press("Enter");
        await untilHint(page, /^Press Y to install into the folder shown/, deadline);
        await page.keyboard.press("KeyN");
        await untilScreen(page, "A:\\>", deadline);
        await untilHint(page, /^The installer ended without installing/, deadline);
        await startAgain(page, deadline);

        // A reload at the second disk's prompt keeps the half-installed C: and says it is unfinished.
        await installDisk1(page, deadline);
        await page.evaluate(() => window.qx.save(true));
        assert.strictEqual((await page.evaluate(() => window.qx.kept())).finished, false);
        await page.reload();
        await untilScreen(page, "C:\\>", deadline);
        assert.match(await hintOf(page), /^The installation of an earlier visit did not finish/);
        await startAgain(page, deadline);

        await installDisk1(page, deadline);
        await page.screenshot({ path: path.join(work, "disk2.png") });
        await page.click("#insert");
        assert.match(await driveOf(page), /^Disk 2 of 2/);
        assert.strictEqual(await page.$eval("#insert", (e) => e.disabled), true, "the disk button with disk 2 in the drive");
        await untilHint(page, /^Disk 2 is in drive A: press Enter/, deadline);
        await page.focus("#screen");
        await page.keyboard.press("Enter");
        await untilScreen(page, COMPLETED, deadline);
        await untilHint(page, /^Installed\./, deadline);
        const expected = Object.fromEntries(Object.entries(product).map(([name, bytes]) => ["QX/" + name, bytes.toString("base64")]));
        const files = await installed(page);
        assert.deepStrictEqual(Object.keys(files).sort(), Object.keys(expected).sort());
        for (const name of Object.keys(expected)) assert.ok(files[name] === expected[name], name + " differs from the product");

        await untilScreen(page, "C:\\QX>", deadline);
        await page.screenshot({ path: path.join(work, "end.png") });

        // The numpad types at the DOS prompt, as a browser with NumLock on reads it (puppeteer's
        // keyboard has it off); the keys the canvas takes do nothing in the browser.
        await page.keyboard.type("ECHO ");
        await page.evaluate(() => {
            for (const [code, key] of [["Numpad7", "7"], ["Numpad0", "0"], ["NumpadAdd", "+"], ["Numpad1", "1"], ["NumpadEnter", "Enter"]])
                for (const type of ["keydown", "keyup"]) document.getElementById("screen").dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true }));
        });
        await untilScreen(page, "70+1", deadline, true);
        const kept = await page.evaluate(() => ["Tab", "Space", "ArrowDown", "F12", "Numpad5"].filter((code) => {
            const event = new KeyboardEvent("keydown", { code, cancelable: true, bubbles: true });
            document.getElementById("screen").dispatchEvent(event);
            document.getElementById("screen").dispatchEvent(new KeyboardEvent("keyup", { code, cancelable: true, bubbles: true }));
            return !event.defaultPrevented;
        }));
        assert.deepStrictEqual(kept, [], "keys left to the browser");

        // The browser keeps C:: a reload starts at its prompt with the same files.
        await until("C: kept in the browser", () => page.evaluate(() => window.qx.isKept()), deadline);
        assert.strictEqual((await page.evaluate(() => window.qx.kept())).finished, true);
        await page.reload();
        await untilScreen(page, "C:\\>", deadline);
        assert.match(await hintOf(page), /^C: holds what was installed on an earlier visit/);
        assert.deepStrictEqual(await installed(page), files, "C: after a reload");
        await page.screenshot({ path: path.join(work, "kept.png") });
        // The record of an earlier qxconf's page, the bundle alone, is taken as an installation (the
        // page here saves no more, which would write its own record at the reload).
        await page.evaluate(async () => { keeping = false; await store.put((await window.qx.kept()).changes); });
        await page.reload();
        await untilScreen(page, "C:\\>", deadline);
        assert.match(await hintOf(page), /^C: holds what was installed on an earlier visit/);
        assert.deepStrictEqual(await installed(page), files, "C: of an earlier page's record");

        // 'Start again' empties C: and runs the installer anew; an empty C: is no C: to keep.
        await startAgain(page, deadline);
        await page.evaluate(() => window.qx.save(true));
        assert.strictEqual(await page.evaluate(() => window.qx.kept()), undefined, "the record of an empty C:");
        await page.reload();
        await untilScreen(page, ENTRY, deadline);

        // A browser that refuses the storage runs the installer and says it cannot keep C:.
        const refused = await watched();
        await refused.evaluateOnNewDocument(() => {
            indexedDB.open = () => {
                const request = {};
                setTimeout(() => { request.error = new DOMException("refused here", "SecurityError"); request.onerror(); });
                return request;
            };
        });
        await refused.goto(address);
        await untilScreen(refused, ENTRY, deadline);
        assert.match(await refused.$eval("#kept", (e) => e.textContent), /^This browser cannot keep C: between visits \(SecurityError: refused here\)/);
        assert.deepStrictEqual(outside, [], "requests that left 127.0.0.1");
        assert.deepStrictEqual(failed, [], "requests that failed");
        console.log(`entry screen ${entry} ms after the page load; ${Object.keys(expected).length} files equal to the product, again after a reload; screenshots in ${work}`);
    } finally {
        await browser.close();
        server.close();
    }
}

main().catch((error) => {
    console.error(error && error.stack || error);
    process.exit(1);
});
