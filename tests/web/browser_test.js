// browser_test.js: the web page of a two-disk pack-mode release in headless Chromium: the entry
// screen, Enter and y, the disk button at the second disk's prompt, and the installed files read
// back from the emulator and compared byte for byte with the product; the screen's text is read
// back at every step. A reload finds the same files on C:, and 'Start again' leaves C: empty at
// the entry screen. Every request must stay on 127.0.0.1. Usage: node browser_test.js QXCONF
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
const { fontsOf, screenText } = require("./screen_text");

const [qxconf, program, work] = process.argv.slice(2);
const LIMIT_MS = 240000;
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
    execFileSync(qxconf, ["web", path.join(work, "qx.toml")], { stdio: "inherit" });
    return product;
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

// Waits until the screen shows `wanted`; the screen's text goes into the error when it does not.
async function untilScreen(page, fonts, wanted, deadline) {
    let lines = [];
    try {
        await until(`'${wanted}' on the screen`, async () => (lines = await screenText(page, fonts)).some((line) => line.includes(wanted)), deadline);
    } catch (error) {
        error.message += ", the screen reads:\n" + lines.join("\n");
        throw error;
    }
}

async function main() {
    const product = makeRelease();
    const folder = path.join(work, "page");
    const server = await serve(folder);
    const address = `http://127.0.0.1:${server.address().port}/`;
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--user-data-dir=" + fs.mkdtempSync(path.join(work, "profile-"))];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true });
    const outside = [];
    try {
        const page = await browser.newPage();
        await page.setRequestInterception(true);
        page.on("request", (request) => {
            if (new URL(request.url()).hostname !== "127.0.0.1" && !request.url().startsWith("data:") && !request.url().startsWith("blob:")) {
                outside.push(request.url());
                request.abort();
            } else request.continue();
        });
        page.on("console", (message) => fs.appendFileSync(path.join(work, "console.log"), message.text() + "\n"));
        const fonts = fontsOf(path.join(folder, "player", "wdosbox-x.wasm"));
        const deadline = Date.now() + LIMIT_MS;
        const loaded = Date.now();
        await page.goto(address);
        assert.strictEqual(await page.title(), "QX Web Test");
        await untilScreen(page, fonts, ENTRY, deadline);
        const entry = Date.now() - loaded;
        await page.screenshot({ path: path.join(work, "entry.png") });
        await page.focus("#screen");
        await page.keyboard.press("Enter");
        await sleep(500);
        await page.keyboard.press("KeyY");
        await untilScreen(page, fonts, DISK_2, deadline);
        await page.screenshot({ path: path.join(work, "disk2.png") });
        await page.click("#insert");
        assert.match(await page.$eval("#drive", (e) => e.textContent), /^Disk 2 of 2/);
        await page.focus("#screen");
        await page.keyboard.press("Enter");
        await untilScreen(page, fonts, COMPLETED, deadline);
        const expected = Object.fromEntries(Object.entries(product).map(([name, bytes]) => ["QX/" + name, bytes.toString("base64")]));
        const files = await installed(page);
        assert.deepStrictEqual(Object.keys(files).sort(), Object.keys(expected).sort());
        for (const name of Object.keys(expected)) assert.ok(files[name] === expected[name], name + " differs from the product");
        await sleep(1000);
        await page.screenshot({ path: path.join(work, "end.png") });

        // The browser keeps C:: a reload starts at its prompt with the same files.
        await until("C: kept in the browser", () => page.evaluate(() => window.qx.isKept()), deadline);
        await page.reload();
        await untilScreen(page, fonts, "C:\\>", deadline);
        assert.deepStrictEqual(await installed(page), files, "C: after a reload");
        await page.screenshot({ path: path.join(work, "kept.png") });

        // 'Start again' empties C: and runs the installer anew.
        await Promise.all([page.waitForNavigation(), page.click("#again")]);
        await untilScreen(page, fonts, ENTRY, deadline);
        const c = await page.evaluate(async () => ((await window.qx.ci.fsTree()).nodes || []).find((node) => node.name === "c"));
        assert.deepStrictEqual(c.nodes || [], [], "C: after 'Start again'");
        assert.deepStrictEqual(outside, [], "requests that left 127.0.0.1");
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
