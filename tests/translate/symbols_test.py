#!/usr/bin/python3
"""symbols_test.py: the DOS extractor's 8086 Inflater::Symbols (platform/dos/inflate_symbols.s), in
the inflater compiled and translated as the DOS build makes it, run under unicorn beside the same
inflater with its C++ loop translated: over zlib's streams and streams made bit by bit to fail, each
run's output against zlib's and its verdict and its output against the C++ loop's, and the
registers the convention keeps checked at every return of the 8086 loop."""
import os
import random
import struct
import sys
import tempfile
import zlib

import machines
from inflate_test import INPUT_END, REQUEST, SOURCES, deflate, noise, words

ASSEMBLY = os.path.join(machines.PLATFORM, 'inflate_symbols.s')
SYMBOLS = '_ZN8Inflater7SymbolsEv'
KEPT_WORDS = 5          # r4-r8, the register block's first words (registers.inc); r11 and r15 are the callee's
INFLATED, TRUNCATED, BAD_BLOCK_TYPE, BAD_STORED_LENGTH, BAD_CODES, BAD_SYMBOL, BAD_DISTANCE = range(7)


class Bits:
    """A deflate stream written bit by bit: values first bit lowest, Huffman codes first bit highest."""

    def __init__(self):
        self.bits = []

    def value(self, v, count):
        self.bits += [(v >> i) & 1 for i in range(count)]
        return self

    def code(self, c, length):
        self.bits += [(c >> i) & 1 for i in reversed(range(length))]
        return self

    def fixed(self, symbol):
        """A literal/length symbol of the fixed code."""
        for first, last, length, start in ((0, 143, 8, 0x30), (144, 255, 9, 0x190), (256, 279, 7, 0), (280, 287, 8, 0xC0)):
            if first <= symbol <= last:
                return self.code(start + symbol - first, length)
        raise ValueError(symbol)

    def bytes(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(b << i for i, b in enumerate(padded[at:at + 8])) for at in range(0, len(padded), 8))


def fixed_block(*steps):
    """A last fixed block of literal/length symbols, ('distance', code) 5-bit distance codes and
    ('extra', value, count) extra bits, ending with the end-of-block symbol."""
    out = Bits().value(1, 1).value(1, 2)
    for step in steps:
        if isinstance(step, int):
            out.fixed(step)
        elif step[0] == 'distance':
            out.code(step[1], 5)
        else:
            out.value(step[1], step[2])
    return out.fixed(256).bytes()


def dynamic_block(literals, distances, body):
    """A last dynamic block of 257 literal/length codes and len(distances) distance codes, their
    lengths given as {symbol: length} (1 or 2; the others absent), the code lengths coded with
    0, 1, 2 and 18 at 2 bits each; then `body`, a list of (code, length) of the block's codes.
    The stream's bits, unpadded."""
    out = Bits().value(1, 1).value(2, 2).value(0, 5).value(len(distances) - 1, 5).value(18 - 4, 4)
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
    codes = {0: 0, 1: 1, 2: 2, 18: 3}       # canonical: the four lengths of 2 in symbol order
    for symbol in order[:18]:
        out.value(2 if symbol in codes else 0, 3)
    lengths = [literals.get(n, 0) for n in range(257)] + [distances.get(n, 0) for n in range(len(distances))]
    at = 0
    while at < len(lengths):
        run = 0
        while at + run < len(lengths) and lengths[at + run] == 0 and run < 138:
            run += 1
        if run >= 11:
            out.code(codes[18], 2).value(run - 11, 7)
            at += run
        else:
            out.code(codes[lengths[at]], 2)
            at += 1
    for code, length in body:
        out.code(code, length)
    return out


def incomplete_dynamic():
    """A literal code that holds 'A' and the end of the block at 2 bits each and nothing else (10
    and 11 begin no code); 'A', then the bits 10."""
    return dynamic_block({65: 2, 256: 2}, {0: 1}, [(0, 2), (2, 2)]).bytes()


def literals_to_the_wrap():
    """32,768 literals of one bit each, which fill the window, the last of them past the input's
    end, where the zeros read as that literal: the full window holds a byte the input lacks."""
    lengths = {97: 1, 98: 2, 256: 2}        # 'a' 0, 'b' 10, the end of the block 11
    header = len(dynamic_block(lengths, {0: 1}, []).bits)
    stream = dynamic_block(lengths, {0: 1}, [(0, 1)] * 32768 + [(3, 2)]).bytes()
    return stream[:(header + 32767) // 8]


def mixed(parts):
    """One stream of blocks made at different levels and strategies, each part flushed to a byte."""
    out = b''
    for n, (data, level, strategy) in enumerate(parts):
        packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
        out += packer.compress(data) + packer.flush(zlib.Z_FINISH if n == len(parts) - 1 else zlib.Z_SYNC_FLUSH)
    return out


def skewed(count, seed):
    """Mostly one byte, the others rare and far apart: literal codes past the root's 9 bits, and
    many distances of many lengths, distance codes past the root's 8."""
    pick = random.Random(seed)
    out = bytearray()
    while len(out) < count:
        if pick.random() < 0.85:
            out.append(0x61)
        elif pick.random() < 0.5 and len(out) > 300:
            at = pick.randrange(max(0, len(out) - 30000), len(out) - 20)
            out += out[at:at + pick.randint(3, 20)]
        else:
            out.append(pick.randrange(256))
    return bytes(out[:count])


def streams():
    """(name, stream, the bytes it holds or None, the verdict, fetch's chunk)."""
    text = words(40000, 1)
    binary = noise(9000, 2)
    dynamic = deflate(text)
    rare = skewed(30000, 4)
    lonely = skewed(40000, 5)
    parts = [(text[:5000], 9, zlib.Z_DEFAULT_STRATEGY), (binary[:2000], 0, zlib.Z_DEFAULT_STRATEGY),
             (text[5000:9000], 6, zlib.Z_FIXED), (text[:5000], 9, zlib.Z_HUFFMAN_ONLY)]
    return [
        ('dynamic, 40,000 bytes through the window\'s wrap', dynamic, text, INFLATED, 4096),
        ('dynamic, fetched a byte at a time', deflate(text[:6000]), text[:6000], INFLATED, 1),
        ('dynamic, odd fetches', dynamic, text, INFLATED, 333),
        ('dynamic, codes past the roots', deflate(rare), rare, INFLATED, 4096),
        ('dynamic, literals alone across the wrap', deflate(lonely, strategy=zlib.Z_HUFFMAN_ONLY), lonely, INFLATED, 4096),
        ('fixed, bytes of 80h and above', deflate(binary[:3000] + text[:3000], strategy=zlib.Z_FIXED),
         binary[:3000] + text[:3000], INFLATED, 777),
        ('fixed, a run of one byte across the wrap', deflate(b'\xff' * 40000, strategy=zlib.Z_FIXED), b'\xff' * 40000,
         INFLATED, 64),
        ('fixed, runs of one byte up to the window\'s last 258', deflate(binary[:91] + b'\xff' * 40000, strategy=zlib.Z_FIXED),
         binary[:91] + b'\xff' * 40000, INFLATED, 4096),
        ('stored, dynamic and fixed blocks in one stream', mixed(parts), b''.join(p[0] for p in parts), INFLATED, 1000),
        ('a match of the first byte', fixed_block(65, 257, ('distance', 0)), b'AAAA', INFLATED, 4096),
        ('a match before the first byte', fixed_block(65, 257, ('distance', 1)), None, BAD_DISTANCE, 4096),
        ('a match of the first byte by extra bits', fixed_block(*b'ABCDE', 258, ('distance', 4), ('extra', 0, 1)),
         b'ABCDEABCD', INFLATED, 4096),
        ('a match before the first byte by extra bits', fixed_block(*b'ABCDE', 258, ('distance', 4), ('extra', 1, 1)),
         None, BAD_DISTANCE, 4096),
        ('a distance\'s extra bits past the input\'s end',
         Bits().value(1, 1).value(1, 2).fixed(65).fixed(257).code(29, 5).bytes(), None, TRUNCATED, 4096),
        ('distance symbol 30 of bits past the input\'s end',
         Bits().value(1, 1).value(1, 2).fixed(0x90).fixed(0x91).fixed(257).code(0xF, 4).bytes(), None, TRUNCATED, 4096),
        ('length symbol 286', fixed_block(65, 286, ('distance', 0)), None, BAD_SYMBOL, 4096),
        ('length symbol 287', fixed_block(287), None, BAD_SYMBOL, 4096),
        ('distance symbol 30', fixed_block(65, 257, ('distance', 30)), None, BAD_SYMBOL, 4096),
        ('distance symbol 31', fixed_block(65, 257, ('distance', 31)), None, BAD_SYMBOL, 4096),
        ('bits no literal code begins', incomplete_dynamic(), None, BAD_CODES, 4096),
        ('literals to the window\'s end past the input\'s', literals_to_the_wrap(), None, TRUNCATED, 4096),
        ('block type 3', b'\x07' + dynamic[1:], None, BAD_BLOCK_TYPE, 4096),
    ] + [(f'dynamic, cut to {n} bytes', dynamic[:n], None, TRUNCATED, 4096)
         for n in (len(dynamic) - 1, len(dynamic) - 2, len(dynamic) // 2, 40)] + [
        ('fixed, cut inside the end of the block', fixed_block(65, 66)[:-1], None, TRUNCATED, 4096),
    ]


def build(folder, name, assembly):
    """The inflater with the driver, its loop the 8086 routine's or the C++'s translated; the image,
    its symbols and the linked ELF."""
    flags = ['-DDOS_ASSEMBLY_SYMBOLS'] if assembly else []
    source = machines.compile_msp430(SOURCES, folder, name, ['TestEntry'], flags_of=lambda source: flags)
    x86 = machines.translate(source, folder, name + '.in')
    routines = [x86, os.path.join(machines.PLATFORM, 'libc.S')] + ([ASSEMBLY] if assembly else [])
    image, symbols = machines.x86_image(routines, folder, name, 'TestEntry', limit=INPUT_END)
    return image, symbols, os.path.join(folder, name + '.elf')


def returns_of(elf, routine):
    """The addresses the calls of `routine` return to."""
    listing = machines.run(['objdump', '-d', '-m', 'i8086', '--no-show-raw-insn', elf]).splitlines()
    lines = [line for line in listing if line[:1] == ' ' and ':\t' in line]
    return [int(lines[n + 1].split(':')[0], 16) for n, line in enumerate(lines[:-1])
            if line.rstrip().endswith(f'<{routine}>') and '\tcall ' in line]


def run(image, symbols, memory, watch=None):
    """Runs the image under unicorn; with `watch` (the routine's address and where its calls
    return), a list of what each return changed of the kept registers."""
    from unicorn.x86_const import UC_X86_REG_DI, UC_X86_REG_FLAGS, UC_X86_REG_SI, UC_X86_REG_SP
    changes, entries = [], []
    block = symbols['RegisterBlock']

    def kept(uc):
        return (uc.reg_read(UC_X86_REG_SI), uc.reg_read(UC_X86_REG_DI), uc.reg_read(UC_X86_REG_SP),
                bytes(uc.mem_read(block, KEPT_WORDS * 2)))

    def entered(uc, address, size, data):
        si, di, sp, words = kept(uc)
        entries.append((si, di, sp + 2, words))

    def returned(uc, address, size, data):
        if not entries:
            return
        before, after = entries.pop(), kept(uc)
        if before != after:
            changes.append(f'SI DI SP r4-r8 {before} before, {after} after')
        if uc.reg_read(UC_X86_REG_FLAGS) & 0x400:
            changes.append('DF set at the return')

    hooks = []
    if watch:
        address, returns = watch
        hooks = [(entered, address)] + [(returned, at) for at in returns]
    return machines.x86_run(image, symbols, memory, hooks=hooks), changes, len(entries)


def main():
    with tempfile.TemporaryDirectory() as folder:
        assembly = build(folder, 'assembly', True)
        reference = build(folder, 'reference', False)
        returns = returns_of(assembly[2], SYMBOLS)
    if SYMBOLS not in assembly[1] or not returns:
        print(f'FAIL the inflater does not call the 8086 {SYMBOLS}')
        return 1
    failures = 0
    for name, stream, data, verdict, chunk in streams():
        outcomes = []
        problems = []
        for image, symbols, _ in (assembly, reference):
            start = (symbols['__image_end'] + 15) & ~15
            if start + len(stream) > INPUT_END:
                raise RuntimeError(f'{name}: the stream does not fit the test\'s memory')
            memory = bytearray(0x10000)
            memory[start:start + len(stream)] = stream
            memory[REQUEST:REQUEST + 10] = struct.pack('<5H', start, len(stream), chunk, start, 0)
            watch = (symbols[SYMBOLS], returns) if image is assembly[0] else None
            after, changes, unreturned = run(image, symbols, memory, watch)
            problems += changes
            if watch and unreturned:
                problems.append(f'{unreturned} calls of the 8086 loop did not return where they were called')
            outcomes.append(struct.unpack_from('<2LxxxxB', after, REQUEST + 10))
        (crc, length, result), (reference_crc, reference_length, reference_result) = outcomes
        if result != verdict:
            problems.append(f'verdict {result}, not {verdict}')
        if (crc, length, result) != (reference_crc, reference_length, reference_result):
            problems.append(f'{length} bytes of CRC {crc:08x}, verdict {result}; the C++ loop '
                            f'{reference_length} of {reference_crc:08x}, verdict {reference_result}')
        if data is not None:
            if zlib.decompress(stream, -15) != data:
                raise RuntimeError(f'{name}: zlib reads the stream otherwise')
            if (crc, length) != (zlib.crc32(data), len(data)):
                problems.append(f'{length} bytes of CRC {crc:08x}, zlib {len(data)} of {zlib.crc32(data):08x}')
        else:
            try:
                zlib.decompress(stream, -15)
                raise RuntimeError(f'{name}: zlib takes the stream')
            except zlib.error:
                pass
        for problem in problems:
            failures += 1
            print(f'FAIL {name}: {problem}')
        if not problems:
            print(f'ok   {name} ({len(stream)} bytes in, {length} out, verdict {result})')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
