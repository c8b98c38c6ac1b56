#!/usr/bin/python3
"""forms_test.py: every instruction form the compiler emits, over a table of operand values, run as
MSP430 code under mspdebug's simulator (the reference) and translated to 8086 code under unicorn;
the registers, the memory each case touches and the flags read by each kind of reader compared."""
import sys
import tempfile

import machines

STACK = machines.STACK_TOP - 2      # SP as the start stub leaves it
RESULTS = 0xA000
RESULTS_END = 0xE800
REGISTERS = (4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
FILLER = {n: (0x1111 * (n % 16) + 0x0102) & 0xFFFF for n in REGISTERS}
PER_PROGRAM = 2600                  # MSP430 instructions per test program, so that both images fit

# Where an operand lives: its text, the registers it needs and the memory word holding its value.
SOURCES = {
    'imm': lambda v: (f'#{signed(v)}', {}, {}),
    'r14': lambda v: ('r14', {14: v}, {}),
    'r9': lambda v: ('r9', {9: v}, {}),
    'r4': lambda v: ('r4', {4: v}, {}),
    '2(r12)': lambda v: ('2(r12)', {12: 0x8010}, {0x8012: v}),
    '4(r6)': lambda v: ('4(r6)', {6: 0x8020}, {0x8024: v}),
    '@r10': lambda v: ('@r10', {10: 0x8030}, {0x8030: v}),
    '@r13+': lambda v: ('@r13+', {13: 0x8040}, {0x8040: v}),
    'stack': lambda v: ('6(r1)', {}, {STACK + 6: v}),
    'absolute': lambda v: (f'&{0x8050}', {}, {0x8050: v}),
}
DESTINATIONS = {
    'r12': lambda v: ('r12', {12: v}, {}),
    'r10': lambda v: ('r10', {10: v}, {}),
    'r8': lambda v: ('r8', {8: v}, {}),
    'r15': lambda v: ('r15', {15: v}, {}),
    '2(r13)': lambda v: ('2(r13)', {13: 0x8060}, {0x8062: v}),
    '4(r9)': lambda v: ('4(r9)', {9: 0x8070}, {0x8074: v}),
    'stack': lambda v: ('8(r1)', {}, {STACK + 8: v}),
    'absolute': lambda v: (f'&{0x8080}', {}, {0x8080: v}),
    '0(r5)': lambda v: ('0(r5)', {5: 0x8090}, {0x8090: v}),
}
# Source and destination pairs beyond "every source into r12, r14 into every destination".
CROSSED = [('r9', 'r10'), ('2(r12)', 'stack'), ('stack', '2(r13)'), ('@r13+', 'r8'),
           ('absolute', '0(r5)'), ('r4', 'r15'), ('4(r6)', '4(r9)'), ('@r10', 'r10'), ('r9', 'r8')]
# (source, destination) values: carries, overflows, zero, and bytes of 80h and above.
VALUES = [(0x0001, 0xFFFF), (0x7FFF, 0x0001), (0x8000, 0x8000), (0x1234, 0x1234), (0x00FF, 0xFF80),
          (0x0080, 0x7F80), (0x0000, 0x0000), (0xFEDC, 0x0123)]
FEW_VALUES = [(0x8001, 0x7FFF), (0x00FF, 0x0001)]

# The ways the compiled code reads flags: each reader's lines, F standing for its result word.
READERS = {
    'jeq': ['jeq {L}', 'mov #1, &{F}'], 'jne': ['jne {L}', 'mov #1, &{F}'],
    'jhs': ['jhs {L}', 'mov #1, &{F}'], 'jlo': ['jlo {L}', 'mov #1, &{F}'],
    'jl': ['jl {L}', 'mov #1, &{F}'], 'jge': ['jge {L}', 'mov #1, &{F}'],
    'jn': ['jn {L}', 'mov #1, &{F}'],
    'status': ['mov r2, r11', 'and #263, r11', 'mov r11, &{F}'],          # C, Z, N and V
    'status Z': ['mov r2, r11', 'rra r11', 'and #1, r11', 'mov r11, &{F}'],
    'bic status': ['mov #263, r11', 'bic r2, r11', 'mov r11, &{F}'],
    'bit carry': ['bit #1, r2', 'jeq {L}', 'mov #1, &{F}'],
    'not carry': ['mov #1, r12', 'bic r2, r12', 'mov r12, &{F}'],
    'not carry, kept in memory': ['mov #1, r7', 'bic r2, r7', 'mov r7, &{F}'],
    'not carry into SI': ['mov #1, r10', 'bic r2, r10', 'mov r10, &{F}'],
    'status C': ['mov r2, r13', 'and #1, r13', 'mov r13, &{F}'],
    'status C tested': ['mov r2, r11', 'and #1, r11', 'jeq {L}', 'mov #1, &{F}'],
}
ALL = list(READERS)
NO_V = ['jeq', 'jne', 'jhs', 'jlo', 'jn', 'status Z', 'bit carry', 'not carry',
        'not carry, kept in memory', 'not carry into SI', 'status C', 'status C tested']  # xor: its own V
CARRY = ['jhs', 'jlo', 'bit carry', 'not carry', 'not carry, kept in memory', 'not carry into SI', 'status C',
         'status C tested']      # rrc: its carry alone
FEW = {'all': ['jeq', 'jhs', 'jl', 'status'], 'no V': ['jeq', 'jhs', 'jn']}
# Instructions that leave the flags alone run after one that set them, which the readers then read.
FLAG_SETTERS = [['cmp r11, r7'], ['cmp r7, r7']]

BINARY = {'mov': None, 'bis': None, 'bic': None, 'add': ALL, 'sub': ALL, 'cmp': ALL, 'and': ALL,
          'bit': ALL, 'xor': NO_V}
# One-operand forms, emulated ones included: the readers of their flags (None: flags kept).
UNARY = {'rra': ALL, 'clr': None, 'tst': ALL, 'inc': ALL, 'incd': ALL, 'dec': ALL, 'decd': ALL,
         'inv': NO_V, 'rla': ALL}
WORD_ONLY = {'swpb': None, 'sxt': ALL}


def signed(v):
    return v - 0x10000 if v >= 0x8000 else v


class Case:
    def __init__(self, name, lines, registers, memory, readers, before=()):
        self.name, self.lines, self.readers, self.before = name, lines, readers, list(before)
        self.registers = dict(FILLER)
        self.registers.update(registers)
        self.memory = {}
        for at, v in memory.items():       # each word and the one behind it, which must stay
            self.memory[at] = v
            self.memory.setdefault(at + 2, 0x5AA5)


def located(op, byte, src_kind, dst_kind, values, readers):
    s, d = values
    src, src_regs, src_mem = SOURCES[src_kind](s)
    dst, dst_regs, dst_mem = DESTINATIONS[dst_kind](d)
    if set(src_regs) & set(dst_regs) and not (src_kind == '@r10' and dst_kind == 'r10'):
        return None
    registers = dict(dst_regs)
    registers.update(src_regs)
    name = f'{op}{".b" if byte else ""} {src}, {dst} with {s:#06x}, {d:#06x}'
    return Case(name, [f'{op}{".b" if byte else ""} {src}, {dst}'], registers, {**src_mem, **dst_mem},
                readers)


def cases():
    out = []

    def add(case, setters=None):
        if case is None:
            return
        for before in setters or [()]:
            c = Case(case.name, case.lines, {}, {}, case.readers, before)
            c.registers, c.memory = case.registers, case.memory
            if before:
                c.name += f' after {before[0]}'
            out.append(c)

    for op, readers in BINARY.items():
        for byte in (False, True):
            setters = FLAG_SETTERS if readers is None else None
            full = readers or ALL
            few = FEW['no V' if readers is NO_V else 'all']
            for values in VALUES:
                add(located(op, byte, 'r14', 'r12', values, full), setters)
                add(located(op, byte, '2(r12)', 'stack', values, full), setters)
            pairs = [(s, 'r12') for s in SOURCES] + [('r14', d) for d in DESTINATIONS] + CROSSED
            for src, dst in pairs:
                for values in FEW_VALUES:
                    add(located(op, byte, src, dst, values, few), setters[:1] if setters else None)
            for n in (12, 10, 8):          # a register with itself: mov.b rN, rN zero-extends
                for v, _ in FEW_VALUES + [(0x7F80, 0)]:
                    name = f'{op}{".b" if byte else ""} r{n}, r{n}'
                    add(Case(f'{name} with {v:#06x}', [name], {n: v}, {}, few), setters)
    unary = {**{(op, b): r for op, r in UNARY.items() for b in (False, True)},
             **{(op, False): r for op, r in WORD_ONLY.items()}}
    for (op, byte), readers in unary.items():
        name = f'{op}{".b" if byte else ""}'
        for dst in DESTINATIONS:
            for _, v in VALUES if dst in ('r12', 'r10') else FEW_VALUES:
                text, regs, mem = DESTINATIONS[dst](v)
                add(Case(f'{name} {text} with {v:#06x}', [f'{name} {text}'], regs, mem, readers or ALL),
                    FLAG_SETTERS if readers is None else None)
    # rrc: after clrc (a logical shift), after rra (a 32-bit shift), with the borrow of a cmp.
    for byte in (False, True):
        name = f'rrc{".b" if byte else ""}'
        for dst in DESTINATIONS:
            for _, v in VALUES if dst in ('r12', 'r10') else FEW_VALUES:
                text, regs, mem = DESTINATIONS[dst](v)
                add(Case(f'clrc; {name} {text} with {v:#06x}', ['clrc', f'{name} {text}'], regs, mem,
                         NO_V))
                for seven in (0x0001, 0x0002):
                    regs7 = {**regs, 7: seven}
                    add(Case(f'rra r7; {name} {text} with {v:#06x}, r7 {seven}',
                             ['rra r7', f'{name} {text}'], regs7, mem, CARRY))
                    add(Case(f'cmp r7, r11; {name} {text} with {v:#06x}, r7 {seven}',
                             ['cmp r7, r11', f'{name} {text}'], {**regs7, 11: 0x0001}, mem, CARRY))
    for v in (0x0001, 0x8000, 0xFFFF, 0x1234):
        add(Case(f'32-bit shift of r13:r12 with {v:#06x}', ['clrc', 'rrc r13', 'rrc r12'],
                 {13: v, 12: v ^ 0x5555}, {}, CARRY))
        add(Case(f'arithmetic 32-bit shift with {v:#06x}', ['rra r13', 'rrc r12'],
                 {13: v, 12: v ^ 0x5555}, {}, CARRY))
        # A 32-bit sum's carry as the compiler reads it: add, cmp with an addend, the status word.
        add(Case(f'32-bit add with {v:#06x}', ['add r14, r12', 'add r15, r13', 'cmp r14, r12',
                                                'mov r2, r11', 'mov #1, r10', 'bic r11, r10',
                                                'add r10, r13'],
                 {12: v, 13: 0x7FFF, 14: 0x8001, 15: v}, {}, ALL))
    # clrc and its rrc a move apart, the carry set before the clrc.
    for lines in (['mov r9, r6', 'rrc r6'], ['mov 2(r12), r13', 'rrc r13'], ['mov.b r12, r10', 'rrc r10'],
                  ['mov.b r9, r9', 'rrc r9'], ['mov r9, 4(r6)', 'rrc.b 4(r6)'], ['mov.b @r10+, r8', 'rrc r8']):
        for v in (0x0001, 0x8000, 0x80FF):
            add(Case(f'clrc; {"; ".join(lines)} with {v:#06x}', ['cmp r7, r11', 'clrc'] + lines,
                     {6: 0x8020, 7: 1, 9: v, 10: 0x8030, 11: 3, 12: 0x8010}, {0x8012: v, 0x8024: v, 0x8030: v},
                     NO_V))
    # Runs in which a register kept in memory is loaded, then read as a value and as an address.
    for lines, readers in [(['mov 6(r1), r8', 'add r8, r12', 'mov r8, 2(r13)', 'xor r8, r4'], NO_V),
                           (['mov r4, r8', 'mov.b r8, r10', 'sub.b r8, r9', 'add r8, 0(r5)'], ALL),
                           (['mov 2(r12), r6', 'mov 0(r6), r7', 'mov r6, r15', 'cmp r6, 4(r9)'], ALL),
                           (['mov r5, r11', 'bic r11, r12', 'add r11, r11', 'mov r11, r13'], ALL),
                           (['mov r12, r8', 'mov.b @r8+, r7', 'mov r8, r6', 'bit r8, 0(r8)'], ALL),
                           (['mov 6(r1), r8', 'cmp #-255, r8'], ALL), (['mov 6(r1), r8', 'tst.b r8'], ALL),
                           (['mov 6(r1), r8', 'bit r12, r8'], ALL), (['mov 6(r1), r8', 'cmp 2(r13), r8'], ALL),
                           (['mov 6(r1), r8', 'tst r8'], ALL), (['mov 6(r1), r8', 'cmp.b r4, r8'], ALL),
                           (['mov 6(r1), r8', 'cmp.b r1, r8'], ALL),
                           (['mov 6(r1), r8', 'swpb r8', 'add r8, r12', 'swpb r15', 'sub r15, r13'], ALL)]:
        for v in (0x8001, 0x00FF):
            add(Case('; '.join(lines) + f' with {v:#06x}', lines,
                     {12: 0x8020, 13: 0x8060, 9: 0x8070, 5: 0x8090, 4: v},
                     {STACK + 6: v, 0x8022: 0x8020, 0x8020: v ^ 0x0F0F, 0x8062: 0, 0x8074: v, 0x8090: v},
                     readers))
    # What BX and BP hold where paths meet at a label: the same on both paths, or not.
    for lines in (['mov r4, r8', 'tst r12', 'jeq .Lm{u}', 'mov r5, r8', '.Lm{u}:', 'add r8, r13'],
                  ['mov r4, r8', 'tst r12', 'jeq .Lm{u}', 'mov r7, r6', '.Lm{u}:', 'add r8, r13'],
                  ['mov 6(r1), r14', 'tst r12', 'jne .Lm{u}', 'push r12', 'mov 8(r1), r15', 'pop r12',
                   '.Lm{u}:', 'mov 6(r1), r13'],
                  ['mov 0(r5), r14', 'tst r12', 'jeq .Lm{u}', 'mov r9, r5', '.Lm{u}:', 'mov 0(r5), r13']):
        for v in (0, 1):
            add(Case('; '.join(lines) + f' with r12 {v}', lines, {12: v, 5: 0x8090, 9: 0x8070},
                     {0x8090: 0x1234, 0x8070: 0x4321, STACK + 6: 0x5678}, []))
    # Flags read past a label: every path into it agrees on them (the second: sub and cmp leave the
    # carry alike), and what stands between keeps them (mov #0, bis, mov.b, the add's carry the jump
    # does not read); each reader after it too.
    for lines in (['cmp r14, r13', 'jeq .La{u}', 'mov r9, r6', 'jmp .Lb{u}', '.La{u}:', 'mov #0, r6',
                   '.Lb{u}:', 'jlo .Lc{u}', 'mov #1, r4', '.Lc{u}:'],
                  ['cmp r14, r13', 'jeq .La{u}', 'sub r14, r15', 'mov #0, r12', '.La{u}:', 'bis #1, r9',
                   'jhs .Lc{u}', 'mov #0, r4', '.Lc{u}:'],
                  ['cmp r13, r14', '.La{u}:', 'mov.b r9, r12', 'mov #0, r8', 'jge .Lc{u}', 'mov #3, r4',
                   '.Lc{u}:'],
                  ['add #1, r13', 'jeq .La{u}', 'mov #0, r4', 'add r11, r4', 'jmp .Lc{u}', '.La{u}:',
                   'jlo .Lc{u}', 'mov #1, r4', '.Lc{u}:']):
        for r13, r14 in ((0x8000, 0x0001), (0x0001, 0x8000), (0x1234, 0x1234), (0x0000, 0xFFFF),
                         (0xFFFF, 0x7FFF)):
            add(Case('; '.join(lines) + f' with r13 {r13:#06x}, r14 {r14:#06x}', lines,
                     {13: r13, 14: r14, 15: r13 ^ 0x0F0F}, {}, ALL))
    # Byte results whose high byte nothing reads before it is written, and some it is read on one
    # path of: after a jump, past a call (r7, which the call keeps; r11, which it does not; r12, an
    # argument), as an address; into registers of each kind.
    for lines, readers in [
            (['mov.b r13, r7', 'cmp.b #-128, r7', 'mov.b r7, 2(r12)', 'add.b r7, r13', 'mov #1, r7'], FEW['all']),
            (['mov.b 2(r12), r14', 'xor.b #-1, r14', 'mov.b r14, r9', 'rra.b r9', 'mov.b r9, r15', 'clr r9',
              'add.b r15, r4', 'mov r13, r15', 'mov.b r4, r4', 'mov #7, r14', 'mov r14, r4'], FEW['all']),
            (['mov.b #-2, r12', 'mov.b #-3, r6', 'mov.b #-4, r10', 'add.b r12, r13', 'add.b r6, r13', 'add.b r10, r13',
              'clr r12', 'mov r12, r6', 'mov r12, r10'], FEW['all']),
            (['mov.b @r10, r11', 'mov.b r11, r8', 'mov.b r8, r14', 'mov r13, r8', 'mov r13, r11', 'add r8, r14'], FEW['all']),
            (['add.b #-1, r14', 'jeq .La{u}', 'mov r14, r4', '.La{u}:', 'clr r14'], []),
            (['mov.b r13, r14', 'tst.b r14', 'jne .La{u}', 'mov r13, r14', 'jmp .Lb{u}', '.La{u}:', 'mov.b r14, r5',
              'clr r14', '.Lb{u}:', 'mov.b r14, r6', 'mov #3, r14'], []),
            (['mov.b r13, r7', 'mov.b r13, r11', 'mov.b r13, r12', 'call #callee', 'mov r7, r4', 'mov #9, r11'], []),
            (['mov.b r13, r8', 'mov.b -32768(r8), r4', 'mov.b @r10, r9', 'mov.b r9, r6', 'cmp.b r9, r13', 'jhs .La{u}',
              'mov r9, r5', '.La{u}:', 'clr r9'], []),
            (['mov.b r13, r15', 'rrc.b r15', 'jlo .La{u}', 'mov.b r15, r15', 'jmp .Lb{u}', '.La{u}:', 'mov r15, r4',
              '.Lb{u}:', 'mov.b r15, r5', 'clr r15']  , [])]:
        for v in (0xABCD, 0x0180, 0x7F7F, 0x80FF):
            add(Case('; '.join(lines) + f' with {v:#06x}', lines, {12: 0x8010, 13: v, 14: v ^ 0x3C3C, 10: 0x8030},
                     {0x8012: v ^ 0x5A5A, 0x8030: v ^ 0xFF00, 0x8000 | v & 0xFE: 0x1234}, readers))
    # Byte results read whole where the code goes on: a call indexed by the register (r11, which a
    # call does not keep; r7, which it does), a branch by a move into the program counter.
    for lines in (['mov.b r13, r15', 'mov #callee, -28672(r15)', 'mov.b r13, r11', 'call -28672(r11)'],
                  ['mov.b r13, r15', 'mov #callee, -28672(r15)', 'mov.b r13, r7', 'call -28672(r7)', 'clr r7'],
                  ['mov.b r13, r12', 'mov #.Lt{u}, r0', 'clr r12', '.Lt{u}:', 'add r12, r14']):
        for v in (0xAB80, 0x7F12):
            add(Case('; '.join(lines) + f' with {v:#06x}', lines, {13: v, 14: 0x1111}, {}, []))
    # A little-endian word read a byte at a time, from each kind of address; the last two are not;
    # then four whose high byte's register is written before it is read.
    for lines in (['mov.b 3(r10), r8', 'swpb r8', 'mov.b 2(r10), r9', 'bis r8, r9'],
                  ['mov.b &32849, r14', 'swpb r14', 'mov.b &32848, r15', 'bis r14, r15'],
                  ['mov.b 7(r1), r12', 'swpb r12', 'mov.b 6(r1), r13', 'bis r12, r13'],
                  ['mov.b 3(r12), r13', 'swpb r13', 'mov.b 2(r12), r12', 'bis r13, r12'],
                  ['mov.b 5(r6), r7', 'swpb r7', 'mov.b 4(r6), r11', 'bis r7, r11'],
                  ['mov.b 4(r10), r8', 'swpb r8', 'mov.b 2(r10), r9', 'bis r8, r9'],
                  ['mov.b 3(r10), r8', 'swpb r8', 'mov.b 2(r10), r8', 'bis r8, r8'],
                  ['mov.b 3(r10), r8', 'swpb r8', 'mov.b 2(r10), r9', 'bis r8, r9', 'mov #4951, r8'],
                  ['mov.b &32849, r14', 'swpb r14', 'mov.b &32848, r15', 'bis r14, r15', 'mov.b 2(r10), r14'],
                  ['mov.b 7(r1), r12', 'swpb r12', 'mov.b 6(r1), r13', 'bis r12, r13', 'clr r12'],
                  ['mov.b 3(r12), r13', 'swpb r13', 'mov.b 2(r12), r12', 'bis r13, r12', 'mov r12, r13']):
        for v in (0x80FF, 0x017F):
            add(Case('; '.join(lines) + f' with {v:#06x}', lines, {10: 0x8030, 12: 0x8010, 6: 0x8020},
                     {0x8032: v, 0x8034: v ^ 0xFFFF, 0x8050: v, 0x8012: v, 0x8024: v, STACK + 6: v},
                     ALL), FLAG_SETTERS)
    # A stack slot's address into registers of each kind, BP known or not; the last reads the add's flags.
    for lines, readers in [(['mov r1, r12', 'add #18, r12', 'mov 0(r12), r13'], []),
                           (['mov 6(r1), r13', 'push r14', 'mov r1, r8', 'add #8, r8', 'mov @r8, r11',
                             'pop r14'], []),
                           (['mov r1, r10', 'add #6, r10', 'mov r1, r15', 'add #-2, r15'], []),
                           (['mov r1, r9', 'add #6, r9'], ALL)]:
        add(Case('; '.join(lines), lines, {}, {STACK + 6: 0x1234, STACK + 18: 0x8765}, readers))
    # Shifts by a count, a bit per turn of a loop: counts 0 (256 turns) to 255, registers of each kind.
    for x, c in (('r10', 'r13'), ('r14', 'r12'), ('r8', 'r14'), ('r12', 'r11'), ('r15', 'r9')):
        for body in ([f'add {x}, {x}'], ['clrc', f'rrc {x}']):
            lines = ['.Lshift{u}:'] + body + [f'sub.b #1, {c}', 'jne .Lshift{u}', 'mov #0, r4']
            for n in (0x0100, 1, 5, 15, 16, 17, 0x12FF):
                add(Case(f'{body[-1]} loop counted by {c} from {n:#x}', lines,
                         {int(x[1:]): 0xB5A3, int(c[1:]): n}, {}, []))
    # The same loops behind a test of the count's byte that skips them at 0, as the compiler guards
    # a shift by a variable; then r14 and the count overwritten or read, so kept or not.
    for x, a, c, tail in (('r12', 'r13', 'r14', ['mov #7, r14']), ('r15', 'r13', 'r12', ['mov #3, r12']),
                          ('r13', 'r4', 'r11', ['mov r14, r8']), ('r8', 'r10', 'r10', ['clr r14', 'clr r10']),
                          ('r14', 'r9', 'r13', [])):
        for body in ([f'add {x}, {x}'], ['clrc', f'rrc {x}']):
            lines = [f'cmp.b #0, {a}', f'mov.b {a}, {c}', 'jeq .Lend{u}', '.Lshift{u}:'] + body \
                + [f'sub.b #1, {c}', 'jne .Lshift{u}', '.Lend{u}:'] + tail
            for n in (0x0100, 1, 15, 16, 0x21, 0x12FF):
                add(Case(f'guarded {body[-1]} loop counted by {c} from {a} = {n:#x}, then {tail}', lines,
                         {int(x[1:]): 0xB5A3, int(a[1:]): n, 14: 0x4C3D}, {}, []))
    # The count's byte masked before its test: below 16 it needs no clamp, up to 63 it does.
    for mask, x, a, c in ((15, 'r10', 'r13', 'r12'), (15, 'r14', 'r12', 'r11'), (63, 'r12', 'r13', 'r14')):
        for body in ([f'add {x}, {x}'], ['clrc', f'rrc {x}']):
            lines = [f'mov r9, {a}', f'and #{mask}, {a}', f'cmp.b #0, {a}', f'mov.b {a}, {c}', 'jeq .Lend{u}',
                     '.Lshift{u}:'] + body + [f'sub.b #1, {c}', 'jne .Lshift{u}', '.Lend{u}:']
            for n in (0x0010, 1, 0xF0F1, 15, 16, 0x21, 0x12FF):
                add(Case(f'{body[-1]} loop counted by {c} from r9 = {n:#x} and {mask}', lines,
                         {int(x[1:]): 0xB5A3, 9: n, 14: 0x4C3D}, {}, []))
    # Loops of the shape of a shift loop that shift nothing: a register added into memory.
    for lines in (['.Lsum{u}:', 'add r12, &32848', 'sub.b #1, r13', 'jne .Lsum{u}'],
                  ['.Lsum{u}:', 'add r12, 2(r14)', 'sub.b #1, r13', 'jne .Lsum{u}']):
        for n in (1, 3, 0x1205):
            add(Case('; '.join(lines) + f' with r13 {n:#x}', lines, {12: 0x1357, 13: n, 14: 0x8020},
                     {0x8050: 0x0101, 0x8022: 0xF00F}, []))
    # bis and bic on stack slots between a cmp and the jump that reads its flags, which the 8086
    # keeps on the stack meanwhile: the values checked, the slot's offset found with BP set before
    # or in between.
    for lines in (['cmp r11, r7', 'bis 6(r1), r12'], ['cmp r11, r7', 'bic.b 6(r1), r13'],
                  ['cmp r11, r7', 'bis r12, 8(r1)'], ['mov 8(r1), r14', 'cmp r11, r7', 'bic r14, 6(r1)'],
                  ['cmp r11, r7', 'bis.b #-128, 8(r1)']):
        for seven in (1, 2):
            add(Case('; '.join(lines) + f' with r7 {seven}', lines + ['jne .La{u}', 'mov #5, r4', '.La{u}:'],
                     {7: seven, 11: 1, 12: 0x1200, 13: 0x00F3},
                     {STACK + 4: 0x5600, STACK + 6: 0x0034, STACK + 8: 0x7801}, []))
    # Autoincrement into registers of each kind.
    for text, regs, mem in [('mov.b @r13+, r12', {13: 0x8040}, {0x8040: 0x80FE}),
                            ('mov @r10+, r15', {10: 0x8030}, {0x8030: 0x8001}),
                            ('mov.b @r12+, r9', {12: 0x8010}, {0x8010: 0x7F81}),
                            ('add @r14+, r8', {14: 0x8020}, {0x8020: 0xFFFF}),
                            ('mov.b @r4+, r11', {4: 0x8050}, {0x8050: 0x1280}),
                            ('mov.b @r9+, r13', {9: 0x8060}, {0x8060: 0x12FF}),
                            ('mov @r5+, r12', {5: 0x8090}, {0x8090: 0xFF01}),
                            ('mov.b @r14+, r4', {14: 0x8020}, {0x8020: 0x3480})]:
        add(Case(text, [text], regs, mem, ALL),
            None if text.startswith('add') else FLAG_SETTERS)
    # The stack: pushes of each kind of operand, popped into registers of each kind.
    for push, pop in [('r12', 'r8'), ('r4', 'r15'), ('r10', 'r9'), ('r15', 'r12'), ('r9', 'r5'),
                      ('r13', 'r10')]:
        add(Case(f'push {push}; pop {pop}', [f'push {push}', 'push r14', 'mov 2(r1), r11', 'pop r6',
                                             f'pop {pop}'], {}, {}, ALL), FLAG_SETTERS)
    # The stack pointer's low byte, read on both sides of a push.
    add(Case('mov.b r1, r12; push r13; mov.b r1, r14; pop r13', ['mov.b r1, r12', 'push r13', 'mov.b r1, r14',
                                                                'pop r13'], {}, {}, []))
    # Calls through a symbol, registers and memory, and a jump table.
    for lines in (['call #callee'], ['mov #callee, r14', 'call r14', 'mov #0, r14'],
                  ['mov #callee, r15', 'call r15', 'mov #0, r15'],
                  ['mov #callee, &32832', 'call &32832', 'mov #0, &32832'],
                  ['mov #callee, 2(r13)', 'call 2(r13)', 'mov #0, 2(r13)'],
                  ['mov #callee, r9', 'call r9', 'mov #0, r9']):
        add(Case('; '.join(lines), lines, {12: 0x7FFF, 13: 0x8040}, {0x8040: 0, 0x8042: 0}, []))
    # Prologues and epilogues that save callee-saved registers, with the stack read between.
    for function in ('save_all', 'save_some', 'save_one'):
        add(Case(f'call #{function}', [f'call #{function}'], {12: 0x8888}, {}, []))
    for k in range(3):
        add(Case(f'jump table entry {k}', ['call #dispatch'], {12: k}, {}, []))
    return out


def program(chosen):
    """The MSP430 program: clear the results, run each case's repeats, end at `done`."""
    lines = ['\t.text', '\t.globl start', 'start:', '\tmov #%d, r4' % RESULTS,
             '.Lclear:', '\tclr 0(r4)', '\tincd r4', '\tcmp #%d, r4' % RESULTS_END, '\tjne .Lclear']
    layout = []
    at = RESULTS
    label = 0

    def setup(case):
        for n, v in case.registers.items():
            lines.append(f'\tmov #{signed(v)}, r{n}')
        for a, v in case.memory.items():
            lines.append(f'\tmov #{signed(v)}, &{a}')
        lines.extend('\t' + line for line in case.before)

    def run_lines(case):           # {u}: a label of this copy of the lines
        nonlocal label
        lines.extend('\t' + line.replace('{u}', str(label)) for line in case.lines)
        label += 1

    for case in chosen:
        setup(case)
        run_lines(case)
        slots = []
        for n in REGISTERS + (1,):
            lines.append(f'\tmov r{n}, &{at}')
            slots.append((at, f'r{n}'))
            at += 2
        for a in case.memory:
            lines.append(f'\tmov &{a}, &{at}')
            slots.append((at, f'word {a:#x}'))
            at += 2
        lines.append(f'\tmov #{STACK}, r1')
        for reader in case.readers:
            setup(case)
            run_lines(case)
            for line in READERS[reader]:
                lines.append('\t' + line.format(L=f'.Lr{label}', F=at))
            lines.append(f'.Lr{label}:')
            lines.append(f'\tmov #{STACK}, r1')
            slots.append((at, f'flags by {reader}'))
            at += 2
            label += 1
        layout.append((case, slots))
    if at > RESULTS_END:
        raise RuntimeError('the results pass their area')
    lines += ['done:', '\tret', 'callee:', '\tadd #1, r12', '\tret',
              'save_all:', '\tpush r10', '\tpush r9', '\tpush r8', '\tpush r7', '\tpush r6', '\tpush r5',
              '\tpush r4', '\tmov 2(r1), r12', '\tadd 10(r1), r12', '\tmov #1, r4', '\tmov #2, r5',
              '\tmov #3, r6', '\tmov #4, r7', '\tmov #5, r8', '\tmov #6, r9', '\tmov #7, r10', '\tpop r4',
              '\tpop r5', '\tpop r6', '\tpop r7', '\tpop r8', '\tpop r9', '\tpop r10', '\tret',
              'save_some:', '\tpush r10', '\tpush r9', '\tpush r8', '\tpush r7', '\tsub #4, r1',
              '\tmov r12, 0(r1)', '\tmov 6(r1), r13', '\tmov #3, r7', '\tmov #4, r8', '\tmov #5, r9',
              '\tadd #4, r1', '\tpop r7', '\tpop r8', '\tpop r9', '\tpop r10', '\tret',
              'save_one:', '\tpush r10', '\tpush r9', '\tpush r8', '\tmov 2(r1), r14', '\tmov #9, r8',
              '\tpop r8', '\tpop r9', '\tpop r10', '\tret',
              'dispatch:', '\tadd r12, r12', '\tbr .Ltable(r12)',
              '.Ltarget0:', '\tmov #1000, r15', '\tret', '.Ltarget1:', '\tmov #2000, r15', '\tret',
              '.Ltarget2:', '\tmov #3000, r15', '\tret',
              '\t.section .rodata.table,"a",@progbits', '.Ltable:',
              '\t.short .Ltarget0', '\t.short .Ltarget1', '\t.short .Ltarget2']
    return '\n'.join(lines) + '\n', layout


def main():
    all_cases = cases()
    failures = 0
    groups, group, size = [], [], 0
    for case in all_cases:
        cost = (len(case.registers) + len(case.memory) + 4) * (1 + len(case.readers)) + 20
        if size + cost > PER_PROGRAM and group:
            groups.append(group)
            group, size = [], 0
        group.append(case)
        size += cost
    groups.append(group)
    with tempfile.TemporaryDirectory() as folder:
        for index, chosen in enumerate(groups):
            source, layout = program(chosen)
            elf = machines.msp430_elf(source, folder, f'forms{index}')
            reference = machines.msp430_run(elf, 'done', 'start', 0x10000)
            x86 = machines.translate(source, folder, f'forms{index}.in')
            image, symbols = machines.x86_image([x86], folder, f'forms{index}', 'start')
            try:
                result = machines.x86_run(image, symbols)
            except RuntimeError as e:
                raise RuntimeError(f"program {index}: {e}")
            for case, slots in layout:
                for at, what in slots:
                    want = reference[at] | reference[at + 1] << 8
                    got = result[at] | result[at + 1] << 8
                    if want != got:
                        failures += 1
                        print(f'FAIL {case.name}: {what} is {got:#06x}, MSP430 {want:#06x}')
    print(f'{len(all_cases)} cases in {len(groups)} programs, {failures} differences')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
