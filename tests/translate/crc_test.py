#!/usr/bin/python3
"""crc_test.py: the DOS extractor's 8086 UpdateCrc (platform/dos/crc32.s), called from translated
code under unicorn over a table of lengths, data and starting CRCs; each value against zlib's
crc32, and the callee-saved registers r4-r10 kept."""
import os
import random
import struct
import sys
import tempfile
import zlib

import machines

DATA = 0x8000            # the cases' bytes, behind the image
RESULTS = 0xE000         # below the stack
KEPT = {4: 0x4444, 5: 0x5555, 6: 0x6666, 7: 0x7777, 8: 0x8888, 9: 0x9999, 10: 0xAAAA}


def signed(v):
    return v - 0x10000 if v >= 0x8000 else v


def cases():
    """(name, starting CRC, bytes): every length class of the loop, every table entry, and CRCs
    carried on from earlier bytes, as a file's later pieces and parts are."""
    pick = random.Random(30)
    noise = bytes(pick.randrange(256) for _ in range(4099))
    out = [(f'{n} bytes of noise', 0, noise[:n]) for n in (0, 1, 2, 3, 7, 8, 9, 255, 256, 4099)]
    out += [
        ('every byte value', 0, bytes(range(256))),
        ('every byte value backwards', 0, bytes(range(255, -1, -1))),
        ('a run of FFh', 0, b'\xff' * 1000),
        ('a run of zeros', 0, bytes(1000)),
        ('carried on from text', zlib.crc32(b'The disk installs files'), noise[:777]),
        ('carried on, all bits set', 0xFFFFFFFF, noise[100:200]),
        ('carried on, nothing more', 0xDEADBEEF, b''),
    ]
    return out


def main():
    table = cases()
    memory = bytearray(0x10000)
    lines = ['\t.text', '\t.globl start', 'start:']
    for n, v in KEPT.items():
        lines.append(f'\tmov #{signed(v)}, r{n}')
    at, result = DATA, RESULTS
    for _, crc, data in table:
        memory[at:at + len(data)] = data
        for n, v in ((12, crc & 0xFFFF), (13, crc >> 16), (14, at), (15, len(data))):
            lines.append(f'\tmov #{signed(v)}, r{n}')
        lines += ['\tcall #_Z9UpdateCrcmPKht', f'\tmov r12, &{result}', f'\tmov r13, &{result + 2}']
        at += len(data)
        result += 4
    if at > RESULTS:
        raise RuntimeError('the cases do not fit the test\'s memory')
    for n in KEPT:
        lines.append(f'\tmov r{n}, &{result}')
        result += 2
    lines.append('\tret')
    with tempfile.TemporaryDirectory() as folder:
        caller = machines.translate('\n'.join(lines) + '\n', folder, 'crc.in')
        image, symbols = machines.x86_image([caller, os.path.join(machines.PLATFORM, 'crc32.s')], folder, 'crc',
                                            'start', limit=DATA)
        after = machines.x86_run(image, symbols, memory)
    failures = 0
    result = RESULTS
    for name, crc, data in table:
        got, = struct.unpack_from('<L', after, result)
        want = zlib.crc32(data, crc)
        if got != want:
            failures += 1
            print(f'FAIL {name}: UpdateCrc({crc:08x}) of {len(data)} bytes is {got:08x}, zlib {want:08x}')
        result += 4
    for n, v in KEPT.items():
        got, = struct.unpack_from('<H', after, result)
        if got != v:
            failures += 1
            print(f'FAIL r{n} is {got:#06x} after the calls, not {v:#06x}')
        result += 2
    print(f'{len(table)} calls, {failures} differences')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
