#!/usr/bin/python3
"""placement_test.py: functions whose saved registers the translator moves between SI, DI and the
memory words (the busiest into SI and DI), and functions it must leave as they are, called with a
table of arguments under mspdebug's simulator and translated under unicorn: results and every
callee-saved register after each call compared, and the moves the translation made checked."""
import re
import sys
import tempfile

import machines

RESULTS = 0xA000
CALLEE_SAVED = (4, 5, 6, 7, 8, 9, 10)
FILLER = {n: 0x1111 * n + 0x0203 for n in CALLEE_SAVED}

# Each function: its MSP430 lines and the most lines of its translation outside its prologue and
# epilogues (pushes and pops) that may name a callee-saved register's memory word (reg_r4 to reg_r8),
# fewer than without the moves (16, 17, 5 and 11), or None where nothing may move.
FUNCTIONS = {
    # Saves r10 down to r7 through the shared routine; r7 and r8 busy, r9 and r10 hardly used.
    'busy': (['push r10', 'push r9', 'push r8', 'push r7',
              'mov r12, r10', 'mov r13, r9', 'clr r8', 'mov #7439, r7',
              '.Lbusy1:', 'mov.b @r10+, r12', 'add r12, r8', 'xor r8, r7', 'add r7, r7', 'add r8, r7',
              'swpb r8', 'add r7, r8', 'call #mix', 'add r12, r7', 'sub r13, r8', 'dec r9',
              'jne .Lbusy1', 'mov r8, r12', 'mov r7, r13',
              'pop r7', 'pop r8', 'pop r9', 'pop r10', 'ret'], 6),
    # Saves r10, r8 and r6 one by one (no r9): one of r8 and r6, with byte work, may take SI.
    'mix': (['push r10', 'push r8', 'push r6',
             'mov r12, r10', 'mov.b r12, r6', 'mov r12, r8', 'swpb r8', 'mov.b r8, r8', 'add r6, r8',
             'xor.b r8, r6', 'rla r6', 'add r6, r8', 'mov r8, r13', 'mov r6, r11', 'mov r10, r15',
             'xor r15, r13', 'add r11, r13', 'mov r13, r12', 'add r8, r12', 'sub r6, r12', 'mov #-1, r14',
             'pop r6', 'pop r8', 'pop r10', 'ret'], 12),
    # Two epilogues; r8 busy as a value, an address and a call target, r10 saved and unused.
    'exits': (['push r10', 'push r9', 'push r8',
               'mov r12, r8', 'tst r8', 'jne .Lexits1', 'mov #7, r12', 'pop r8', 'pop r9', 'pop r10', 'ret',
               '.Lexits1:', 'mov r13, r9', 'mov 2(r8), r13', 'add @r8, r13', 'xor r9, r13', 'mov r13, r12',
               'mov #mix, r8', 'call r8', 'add r9, r12', 'xor r9, r13',
               'pop r8', 'pop r9', 'pop r10', 'ret'], 0),
    # Changes r6 without saving it, which stays in its place while r8 moves.
    'unsaved': (['push r10', 'push r9', 'push r8', 'mov r12, r6', 'add r6, r6', 'mov r6, r8', 'add r8, r8',
                 'add r8, r8', 'add r8, r6', 'mov r8, r9', 'mov r9, r10', 'add r10, r12', 'add r6, r12',
                 'pop r8', 'pop r9', 'pop r10', 'ret'], 8),
    # Pops its saved registers before a jump to another function, not before a return: left as it is.
    'popped': (['push r10', 'push r8', 'mov r12, r8', 'add r8, r8', 'push r8', 'add r8, r8', 'pop r8',
                'add r8, r8', 'add r8, r8', 'mov r8, r10', 'add r10, r12', 'pop r8', 'pop r10', 'br #mix'],
               None),
}
# (function, r12, r13): busy and exits take the address of the bytes below in r12 or 2(r12).
CALLS = [('busy', 'bytes', 1), ('busy', 'bytes', 5), ('busy', 'bytes+3', 2),
         ('mix', 0x1234, 0), ('mix', 0x80FF, 0), ('mix', 0x7F01, 0),
         ('exits', 0, 0x1111), ('exits', 'pointers', 0x2345), ('exits', 'pointers+2', 0xFFFF),
         ('unsaved', 0x0001, 0), ('unsaved', 0x9999, 0), ('popped', 0x0003, 0), ('popped', 0xC001, 0)]
DATA = ['bytes:', '.byte 1, 128, 255, 17, 64, 200, 3', 'pointers:', '.short 0x4321, 0x00FF, 0x8001']


def program():
    lines = ['\t.text', '\t.globl start', 'start:']
    slots, at = [], RESULTS
    for function, a, b in CALLS:
        lines += [f'\tmov #{v}, r{n}' for n, v in FILLER.items()]
        lines += [f'\tmov #{a}, r12', f'\tmov #{b}, r13', f'\tcall #{function}']
        for n in (12, 13) + CALLEE_SAVED:
            lines.append(f'\tmov r{n}, &{at}')
            slots.append((at, f'{function}({a}, {b}): r{n}'))
            at += 2
    lines += ['done:', '\tret']
    for name, (body, _) in FUNCTIONS.items():
        lines += [f'\t.section .text.{name},"ax",@progbits', f'\t.type {name},@function', f'{name}:']
        lines += [line if line.endswith(':') else '\t' + line for line in body]
    lines += ['\t.section .data.bytes,"aw",@progbits'] + DATA
    return '\n'.join(lines) + '\n', slots


def bodies(text):
    """{function: its translated lines but pushes and pops}."""
    out, current = {}, None
    for line in text.splitlines():
        m = re.match(r'([A-Za-z_]\w*):', line)
        if m:
            current = m.group(1)
            out[current] = []
        elif line.startswith('\t.section'):
            current = None
        elif current and not line.strip().startswith(('pushw', 'popw')):
            out[current].append(line)
    return out


def main():
    failures = 0
    source, slots = program()
    with tempfile.TemporaryDirectory() as folder:
        elf = machines.msp430_elf(source, folder, 'placement')
        reference = machines.msp430_run(elf, 'done', 'start', 0x10000)
        x86 = machines.translate(source, folder, 'placement.in')
        image, symbols = machines.x86_image([x86], folder, 'placement', 'start')
        result = machines.x86_run(image, symbols)
        with open(x86) as f:
            translated = bodies(f.read())
    for at, what in slots:
        want = reference[at] | reference[at + 1] << 8
        got = result[at] | result[at + 1] << 8
        if want != got:
            failures += 1
            print(f'FAIL {what} is {got:#06x}, MSP430 {want:#06x}')
    for name, (lines, most) in FUNCTIONS.items():
        named = [line.strip() for line in translated[name] if re.search(r'\breg_r[4-8]\b', line)]
        if most is None:       # left as it is: each register in its own place
            moved = [line for line in translated[name] for n in re.findall(r'\breg_r([4-8])\b', line)
                     if not any(re.search(rf'\br{n}\b', text) for text in lines)]
            named, most = moved, 0
        if len(named) > most:
            failures += 1
            print(f'FAIL {name}: {len(named)} lines name memory words, not at most {most}: {named}')
    print(f'{len(slots)} results of {len(CALLS)} calls, {failures} differences')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
