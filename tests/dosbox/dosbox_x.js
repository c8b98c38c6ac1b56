// dosbox_x.js: runs one DOSBox-X session (the WebAssembly build of the npm package `emulators`) for
// the Python harness: host files in, the session to its end marker, the in-memory drives back out.
//
// Usage: node dosbox_x.js JOB.json, where the job holds
//   conf    the whole dosbox.conf, its [autoexec] included;
//   load    [[memory path, host path], ...]: the files the session starts with ("" loads 0 bytes);
//   save    [[memory path, host path], ...]: folders or files copied back to the host, the host
//           side made equal to the memory side;
//   marker  the line the autoexec prints once the batch has ended (`exit` does not end DOSBox-X);
//   flag    the memory path of the key feeder's pause flag, or "";
//   limit   seconds before the session is given up;
//   log     host path that receives the console output.
// Standard output carries one JSON line per event. Pauses: when the flag appears, the drives are
// saved and {"pause": true} is written; the runner then reads one line from standard input,
// {"floppy": {"memory path": base64, ...}} or {"floppy": null}, puts those files in place of the
// floppy's (every file under the flag's folder but the flag), and deletes the flag, which lets
// the feeder go on. The end: the drives are saved, then {"ended": true} (exit code 0), or
// {"timeout": true} once the limit has passed (exit code 3); any other failure exits with 2.
"use strict";
const fs = require("fs");
const path = require("path");
const readline = require("readline");

const dist = path.join(__dirname, "node_modules", "emulators", "dist") + "/";
require(dist + "emulators.js");
const emulators = globalThis.emulators;
emulators.pathPrefix = dist;

const job = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const log = fs.openSync(job.log, "w");
// Standard output carries the events alone: what the emulator says goes to the log.
for (const name of ["log", "info", "warn", "error"]) {
    console[name] = (...words) => fs.writeSync(log, words.join(" ") + "\n");
}
const answers = readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();

// A Buffer of a few bytes shares Node's pool, and the emulator takes the whole underlying buffer
// as the file: every file is handed over in an array buffer of its own.
function own(bytes) {
    const copy = new Uint8Array(bytes.length);
    copy.set(bytes);
    return copy;
}

// DOSBox-X keeps the DOS attributes of a local drive's files in hidden files of its own beside
// them; they are no DOS files, and stay behind.
const BOOKKEEPING = ".DBLOCALFILE";

function node(tree, memoryPath) {
    let at = tree;
    for (const name of memoryPath.split("/")) {
        at = at && at.nodes && at.nodes.find((n) => n.name === name);
    }
    return at;
}

async function saveNode(ci, found, memoryPath, hostPath) {
    if (!found.nodes) {
        fs.writeFileSync(hostPath, await ci.fsReadFile(memoryPath));
        return;
    }
    fs.mkdirSync(hostPath, { recursive: true });
    const children = found.nodes.filter((n) => !n.name.startsWith(BOOKKEEPING));
    const names = new Set(children.map((n) => n.name));
    for (const name of fs.readdirSync(hostPath)) {
        if (!names.has(name)) fs.rmSync(path.join(hostPath, name), { recursive: true });
    }
    for (const child of children) {
        const hostChild = path.join(hostPath, child.name);
        if (fs.existsSync(hostChild) && fs.statSync(hostChild).isDirectory() !== !!child.nodes) {
            fs.rmSync(hostChild, { recursive: true });
        }
        await saveNode(ci, child, memoryPath + "/" + child.name, hostChild);
    }
}

async function save(ci) {
    const tree = await ci.fsTree();
    for (const [memoryPath, hostPath] of job.save) {
        const found = node(tree, memoryPath);
        if (found) await saveNode(ci, found, memoryPath, hostPath);
    }
}

async function swapFloppy(ci, tree, files) {
    const folder = path.posix.dirname(job.flag);
    for (const old of node(tree, folder).nodes) {
        const memoryPath = folder + "/" + old.name;
        if (memoryPath !== job.flag) await ci.fsDeleteFile(memoryPath);
    }
    for (const [memoryPath, data] of Object.entries(files)) {
        await ci.fsWriteFile(memoryPath, own(Buffer.from(data, "base64")));
    }
}

// The feeder waits while the flag exists; the test looks at the drives and may swap the floppy.
async function servePause(ci, tree) {
    await save(ci);
    process.stdout.write(JSON.stringify({ pause: true }) + "\n");
    const answer = await answers.next();
    if (answer.done) throw new Error("the harness closed the pipe during a pause");
    const { floppy } = JSON.parse(answer.value);
    if (floppy) await swapFloppy(ci, tree, floppy);
    await ci.fsDeleteFile(job.flag);
}

async function main() {
    const init = [{ dosboxConf: job.conf, jsdosConf: { version: emulators.version } }];
    for (const [memoryPath, hostPath] of job.load) {
        init.push({ path: memoryPath, contents: own(hostPath ? fs.readFileSync(hostPath) : []) });
    }
    const ci = await emulators.dosboxXNode(init);
    let ended = false;
    let pending = "";
    ci.events().onStdout((text) => {
        fs.writeSync(log, text);
        pending += text;
        const lines = pending.split(/\r?\n/);
        pending = lines.pop();
        if (lines.some((line) => line.trim() === job.marker)) ended = true;
    });
    const deadline = Date.now() + job.limit * 1000;
    while (!ended) {
        if (Date.now() > deadline) {
            await save(ci);     // what the session left, for the failing test to show
            process.stdout.write(JSON.stringify({ timeout: true }) + "\n");
            process.exit(3);
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
        if (job.flag) {
            const tree = await ci.fsTree();
            if (node(tree, job.flag)) await servePause(ci, tree);
        }
    }
    await save(ci);
    process.stdout.write(JSON.stringify({ ended: true }) + "\n");
    process.exit(0);
}

main().catch((error) => {
    process.stderr.write(String(error && error.stack || error) + "\n");
    process.exit(2);
});
