#!/usr/bin/python3
"""inflate_test.py: the extractor's inflater and CRC-32, compiled for MSP430 as the DOS programs are,
translated to 8086 code and run under unicorn on deflate streams made by zlib; the inflated bytes'
CRC and length, the inflater's verdict and UpdateCrc's values compared with zlib's."""
import os
import random
import struct
import sys
import tempfile
import zlib

import machines

REQUEST = 0xF800             # inflate_driver.cpp's RequestAddress
INPUT_END = 0xE800           # the stack lies above
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = [os.path.join(machines.TOP, 'extractor', 'inflate.cpp'),
           os.path.join(machines.TOP, 'extractor', 'crc32.cpp'),
           os.path.join(HERE, 'inflate_driver.cpp')]
INFLATED, TRUNCATED, BAD_BLOCK_TYPE = 0, 1, 2    # InflateResult


def deflate(data, level=9, strategy=zlib.Z_DEFAULT_STRATEGY):
    packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return packer.compress(data) + packer.flush()


def words(count, seed):
    """Text of words from a small vocabulary: long matches, distances across the window."""
    pick = random.Random(seed)
    letters = b'abcdefghijklmnopqrstuvwxyz\xe4\xf6\x81'
    vocabulary = [bytes(pick.choice(letters) for _ in range(pick.randint(2, 9))) for _ in range(300)]
    out = bytearray()
    while len(out) < count:
        out += pick.choice(vocabulary) + b' '
    return bytes(out[:count])


def noise(count, seed):
    pick = random.Random(seed)
    return bytes(pick.randrange(256) for _ in range(count))


def streams():
    """(name, stream, the bytes it holds or None, the verdict, fetch's chunk)."""
    text = words(40000, 1)
    binary = noise(9000, 2)
    dynamic = deflate(text)
    fixed = deflate(binary[:3000] + text[:3000], strategy=zlib.Z_FIXED)
    stored = deflate(binary, level=0)
    out = [
        ('dynamic, 40,000 bytes through the window\'s wrap', dynamic, text, INFLATED, 4096),
        ('dynamic, fetched a byte at a time', deflate(text[:5000]), text[:5000], INFLATED, 1),
        ('fixed, bytes of 80h and above', fixed, binary[:3000] + text[:3000], INFLATED, 777),
        ('stored', stored, binary, INFLATED, 4096),
        ('stored, odd fetches', stored, binary, INFLATED, 333),
        ('fixed, a run of one byte', deflate(b'\xff' * 20000, strategy=zlib.Z_FIXED), b'\xff' * 20000,
         INFLATED, 64),
        ('block type 3', b'\x07' + fixed[1:], None, BAD_BLOCK_TYPE, 4096),
        ('truncated', dynamic[:len(dynamic) // 2], None, TRUNCATED, 4096),
    ]
    return out


def crc_cases():
    data = noise(4099, 3)
    return [data[:n] for n in (0, 1, 7, 8, 9, 255, 1000, 4099)]


def main():
    with tempfile.TemporaryDirectory() as folder:
        source = machines.compile_msp430(SOURCES, folder, 'inflate', ['TestEntry'])
        x86 = machines.translate(source, folder, 'inflate.in')
        image, symbols = machines.x86_image([x86, os.path.join(machines.PLATFORM, 'libc.S')], folder, 'inflate',
                                            'TestEntry', limit=INPUT_END)
    start = (symbols['__image_end'] + 15) & ~15
    failures = 0
    for (name, stream, data, verdict, chunk), crc_bytes in zip(streams(), crc_cases()):
        if start + len(stream) + len(crc_bytes) > INPUT_END:
            raise RuntimeError(f'{name}: the stream does not fit the test\'s memory')
        memory = bytearray(0x10000)
        memory[start:start + len(stream)] = stream
        crc_at = start + len(stream)
        memory[crc_at:crc_at + len(crc_bytes)] = crc_bytes
        memory[REQUEST:REQUEST + 10] = struct.pack('<5H', start, len(stream), chunk, crc_at, len(crc_bytes))
        after = machines.x86_run(image, symbols, memory)
        out_crc, out_length, crc, result = struct.unpack_from('<3LB', after, REQUEST + 10)
        problems = []
        if result != verdict:
            problems.append(f'verdict {result}, not {verdict}')
        if data is not None and (out_crc, out_length) != (zlib.crc32(data), len(data)):
            problems.append(f'{out_length} bytes of CRC {out_crc:08x}, '
                            f'zlib {len(data)} of {zlib.crc32(data):08x}')
        if crc != zlib.crc32(crc_bytes):
            problems.append(f'UpdateCrc of {len(crc_bytes)} bytes {crc:08x}, '
                            f'zlib {zlib.crc32(crc_bytes):08x}')
        for problem in problems:
            failures += 1
            print(f'FAIL {name}: {problem}')
        if not problems:
            print(f'ok   {name} ({len(stream)} bytes in), UpdateCrc of {len(crc_bytes)} bytes')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
