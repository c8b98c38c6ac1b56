// web_screen.js: the web page's reader of the text on its emulator screen, for the hint and the
// disk button that follow the installation: every character cell of the canvas matched against
// the emulator's own 8x16 fonts, which are taken from the data of the WebAssembly file it runs.
"use strict";
const screenText = (() => {
    function leb(bytes, at, signed) {
        let value = 0, shift = 0, byte;
        do {
            byte = bytes[at++];
            value += (byte & 0x7f) * 2 ** shift;
            shift += 7;
        } while (byte & 0x80);
        if (signed && byte & 0x40) value -= 2 ** shift;
        return [value, at];
    }

    // The initial memory of a WebAssembly module: its active data segments laid out at their
    // offsets (the linker leaves runs of zeros out of them, so the file does not hold a font whole).
    function initialMemory(wasm) {
        let at = 8;
        while (at < wasm.length) {
            const id = wasm[at];
            const [size, start] = leb(wasm, at + 1, false);
            at = start + size;
            if (id !== 11) continue;
            const segments = [];
            let [count, p] = leb(wasm, start, false);
            for (; count > 0; --count) {
                let flags, offset, length;
                [flags, p] = leb(wasm, p, false);
                if (flags === 2) [, p] = leb(wasm, p, false);
                if (flags === 1) offset = null;
                else {
                    if (wasm[p] !== 0x41) throw new Error("a data segment whose offset is not a constant");
                    [offset, p] = leb(wasm, p + 1, true);
                    p += 1;   // the end of the offset's expression
                }
                [length, p] = leb(wasm, p, false);
                if (offset !== null) segments.push([offset, wasm.subarray(p, p + length)]);
                p += length;
            }
            const memory = new Uint8Array(Math.max(...segments.map(([offset, data]) => offset + data.length)));
            for (const [offset, data] of segments) memory.set(data, offset);
            return memory;
        }
        throw new Error("no data section");
    }

    // Fonts of 256 glyphs of 16 rows, found by the blank glyph 0 and the two faces that follow it.
    // The emulator carries more than one, which differ in a few glyphs (its text screen draws 'f'
    // and ':' from another than the first), so a cell may match any of them.
    const FACES = "00000000000000000000000000000000" + "00007e81a58181bd9981817e00000000" + "00007effdbffffc3e7ffff7e00000000";
    function fontsOf(wasm) {
        const memory = initialMemory(wasm), faces = FACES.match(/../g).map((hex) => parseInt(hex, 16)), fonts = new Map();
        for (let at = 0; at + 4096 <= memory.length; at++) {
            if (memory[at + 16 + 2] !== faces[18] || memory[at + 32 + 2] !== faces[34]) continue;
            if (!faces.every((byte, i) => memory[at + i] === byte)) continue;
            const font = Array.from(memory.subarray(at, at + 4096));
            fonts.set(font.join(), font);
        }
        if (!fonts.size) throw new Error("no 8x16 font in the emulator's data");
        return [...fonts.values()];
    }

    // Rows of 80 cells, 16 pixels high, each cell's first 8 columns drawn from one glyph in one
    // colour over another. A cell matches the glyph it shows exactly or, under the cursor, the
    // nearest one; printable ASCII is tried first, so that blank cells read as spaces. Characters
    // outside ASCII read as '.', cells that match nothing as '?'.
    function read(canvas, fonts) {
        const width = canvas.width, height = canvas.height, columns = 80, cell = width / columns;
        const pixels = canvas.getContext("2d").getImageData(0, 0, width, height).data;
        const codes = [];
        for (let code = 32; code < 127; code++) codes.push(code);
        for (let code = 0; code < 256; code++) if (code < 32 || code >= 127) codes.push(code);
        const exact = new Map();
        for (const font of [...fonts].reverse())
            for (const code of [...codes].reverse()) exact.set(font.slice(code * 16, code * 16 + 16).join(), code);
        const shown = (code) => (code === null ? "?" : code >= 32 && code < 127 ? String.fromCharCode(code) : code === 0 || code === 255 ? " " : ".");
        const lines = [];
        for (let top = 0; top + 16 <= height; top += 16) {
            let line = "";
            for (let column = 0; column < columns; column++) {
                const left = Math.floor(column * cell);
                const colour = (x, y) => { const i = ((top + y) * width + left + x) * 4; return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]; };
                const first = colour(0, 0);
                const rows = [];
                for (let y = 0; y < 16; y++) {
                    let bits = 0;
                    for (let x = 0; x < 8; x++) if (colour(x, y) !== first) bits |= 0x80 >> x;
                    rows.push(bits);
                }
                const inverse = rows.map((bits) => bits ^ 0xff);
                let code = exact.get(rows.join()) ?? exact.get(inverse.join()) ?? null;
                if (code === null) {
                    let best = 9;   // more differing dots than an underline cursor makes: no match
                    for (const font of fonts) for (const candidate of codes) for (const face of [rows, inverse]) {
                        let distance = 0;
                        for (let y = 0; y < 16; y++) for (let b = face[y] ^ font[candidate * 16 + y]; b; b &= b - 1) distance++;
                        if (distance < best) { best = distance; code = candidate; }
                    }
                }
                line += shown(code);
            }
            lines.push(line);
        }
        return lines;
    }

    return { fontsOf, read };
})();
