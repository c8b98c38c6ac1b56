#!/usr/bin/python3
"""helpers_test.py: the compiler's helper routines of mspabi.s (multiply, divide, 32-bit shifts),
called from translated code under unicorn over a table of operands; results against Python's
arithmetic, and the callee-saved registers r4-r10 kept."""
import sys
import tempfile

import machines

RESULTS = 0xA000
KEPT = {4: 0x4444, 5: 0x5555, 6: 0x6666, 7: 0x7777, 8: 0x8888, 9: 0x9999, 10: 0xAAAA}
MASK = 0xFFFFFFFF
WORDS32 = [0, 1, 2, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x12345678, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
           0xDEADBEEF, 40000, 65537]
# name: (arguments from a and b in r12-r15, the expected r12:r13)
HELPERS = {
    '__mspabi_mpyi': (lambda a, b: (a & 0xFFFF, b & 0xFFFF, 0, 0), lambda a, b: (a * b) & 0xFFFF),
    '__mspabi_mpyl': (lambda a, b: (a & 0xFFFF, a >> 16, b & 0xFFFF, b >> 16), lambda a, b: (a * b) & MASK),
    '__mspabi_divul': (lambda a, b: (a & 0xFFFF, a >> 16, b & 0xFFFF, b >> 16),
                       lambda a, b: a // b if b else MASK),
    '__mspabi_slll': (lambda a, b: (a & 0xFFFF, a >> 16, b % 32, 0), lambda a, b: (a << (b % 32)) & MASK),
    '__mspabi_srll': (lambda a, b: (a & 0xFFFF, a >> 16, b % 32, 0), lambda a, b: a >> (b % 32)),
}


def signed(v):
    return v - 0x10000 if v >= 0x8000 else v


def main():
    cases = []
    for name, (arguments, result) in HELPERS.items():
        for a in WORDS32:
            for b in WORDS32 + [15, 16, 31]:
                cases.append((name, a, b, arguments(a, b), result(a, b)))
    lines = ['\t.text', '\t.globl start', 'start:']
    for n, v in KEPT.items():
        lines.append(f'\tmov #{signed(v)}, r{n}')
    at = RESULTS
    for name, a, b, args, _ in cases:
        for n, v in zip((12, 13, 14, 15), args):
            lines.append(f'\tmov #{signed(v)}, r{n}')
        lines += [f'\tcall #{name}', f'\tmov r12, &{at}', f'\tmov r13, &{at + 2}']
        at += 4
    for n in KEPT:
        lines.append(f'\tmov r{n}, &{at}')
        at += 2
    lines.append('\tret')
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        x86 = machines.translate('\n'.join(lines) + '\n', folder, 'helpers.in')
        image, symbols = machines.x86_image([x86], folder, 'helpers', 'start')
        memory = machines.x86_run(image, symbols)
    word = lambda at: memory[at] | memory[at + 1] << 8
    at = RESULTS
    for name, a, b, _, want in cases:
        got = word(at) | word(at + 2) << 16
        if name == '__mspabi_mpyi':
            got &= 0xFFFF          # a 16-bit result: r13 is the helper's to change
        if got != want:
            failures += 1
            print(f'FAIL {name}({a:#x}, {b:#x}) = {got:#x}, not {want:#x}')
        at += 4
    for n, v in KEPT.items():
        if word(at) != v:
            failures += 1
            print(f'FAIL r{n} is {word(at):#06x} after the calls, not {v:#06x}')
        at += 2
    print(f'{len(cases)} calls, {failures} differences')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
