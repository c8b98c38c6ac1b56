#!/usr/bin/env python3
"""translate.py: turns the whole-program MSP430 assembly of ld.lld --lto-emit-asm into 8086 GNU as source.

Usage: translate.py IN.s [-o OUT.s] [--stats]

The output is AT&T syntax for `.code16` + `.arch i8086`, so the assembler refuses anything past the
8086. Registers and the calling convention are those of registers.inc, which the output includes.
Directives, sections, symbols and data pass through. Inside a function the registers it saves may
swap places, its busiest in SI and DI. A form it does not know stops it with the input's file and
line. --stats assembles the output and prints its bytes per instruction class.
"""
import itertools
import os
import re
import subprocess
import sys
import tempfile

WORD16 = {12: '%ax', 13: '%dx', 14: '%cx', 10: '%si', 9: '%di', 1: '%sp'}
LOW8 = {12: '%al', 13: '%dl', 14: '%cl'}
HIGH8 = {12: '%ah', 13: '%dh', 14: '%ch'}
IN_MEMORY = {4: 'reg_r4', 5: 'reg_r5', 6: 'reg_r6', 7: 'reg_r7', 8: 'reg_r8', 11: 'reg_r11', 15: 'reg_r15'}
FLAGS = ('C', 'Z', 'N', 'V')
NEGATE = {'c': 'nc', 'nc': 'c', 'z': 'nz', 'nz': 'z', 's': 'ns', 'ns': 's', 'o': 'no', 'no': 'o'}

# Two-operand instructions: 8086 mnemonic, whether the destination is written, how the MSP430
# flags after it are read from the 8086 flags (None: the instruction leaves the flags alone).
# C is 'c' where CF is the carry, 'nc' where CF is the borrow (sub, cmp), 'nz' where C = not Z.
BINARY = {
    'mov': ('mov', True, None),
    'bis': ('or', True, None),
    'bic': ('and', True, None),
    'add': ('add', True, {'C': 'c', 'Z': 'z', 'N': 's', 'V': 'o'}),
    'sub': ('sub', True, {'C': 'nc', 'Z': 'z', 'N': 's', 'V': 'o'}),
    'cmp': ('cmp', False, {'C': 'nc', 'Z': 'z', 'N': 's', 'V': 'o'}),
    'and': ('and', True, {'C': 'nz', 'Z': 'z', 'N': 's', 'V': 'o'}),
    'bit': ('test', False, {'C': 'nz', 'Z': 'z', 'N': 's', 'V': 'o'}),
    # MSP430 sets V when both operands are negative; the 8086 clears OF.
    'xor': ('xor', True, {'C': 'nz', 'Z': 'z', 'N': 's', 'V': None}),
}
# Emulated instructions, rewritten to their core form: (op, source) with the operand as destination.
EMULATED = {
    'clr': ('mov', '#0'), 'tst': ('cmp', '#0'), 'inc': ('add', '#1'), 'incd': ('add', '#2'),
    'dec': ('sub', '#1'), 'decd': ('sub', '#2'), 'inv': ('xor', '#-1'), 'rla': ('add', None),
}
# The conditional jumps: the flag they read and whether they jump when it is set.
JUMPS = {'jeq': ('Z', True), 'jz': ('Z', True), 'jne': ('Z', False), 'jnz': ('Z', False),
         'jhs': ('C', True), 'jc': ('C', True), 'jlo': ('C', False), 'jnc': ('C', False),
         'jn': ('N', True), 'jge': ('NV', True), 'jl': ('NV', False)}
# Status-register reads go through a routine of mspabi.s that returns the MSP430 status word in BX
# (C bit 0, Z bit 1, N bit 2, V bit 8) and keeps the flags; one per sense of the carry.
STATUS_ROUTINE = {'c': '__status_c', 'nc': '__status_nc', 'nz': '__status_nz'}
DROPPED_DIRECTIVES = ('.addrsig', '.addrsig_sym')
SECTION_DIRECTIVES = ('.section', '.text', '.data', '.bss')
# The callee-saved registers, and those of them the 8086 keeps in SI and DI.
CALLEE_SAVED = (10, 9, 8, 7, 6, 5, 4)
FAST = (10, 9)


class TranslateError(Exception):
    pass


class Operand:
    """One MSP430 operand: kind is reg, imm, idx (expr(reg)) or abs (&expr); inc for @rN+."""

    def __init__(self, text):
        self.text = text
        self.inc = False
        m = re.fullmatch(r'r(\d+)', text)
        if m:
            self.kind, self.reg = 'reg', int(m.group(1))
            return
        if text.startswith('#'):
            self.kind, self.expr = 'imm', text[1:]
            return
        if text.startswith('&'):
            self.kind, self.expr = 'abs', text[1:]
            return
        m = re.fullmatch(r'@r(\d+)(\+?)', text)
        if m:
            self.kind, self.expr, self.reg, self.inc = 'idx', '0', int(m.group(1)), m.group(2) == '+'
            return
        m = re.fullmatch(r'(.+)\(r(\d+)\)', text)
        if m:
            self.kind, self.expr, self.reg = 'idx', m.group(1), int(m.group(2))
            return
        if re.fullmatch(r'[A-Za-z_.$][\w.$]*', text):
            self.kind, self.expr = 'sym', text
            return
        raise TranslateError(f"operand '{text}' has no form the translator knows")

    def value(self):
        """The immediate's number, or None for a symbolic one."""
        try:
            return int(self.expr, 0)
        except ValueError:
            return None


def split_operands(text):
    """Splits at commas outside parentheses."""
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch == ',' and depth == 0:
            parts.append(cur.strip())
            cur = ''
            continue
        depth += ch == '('
        depth -= ch == ')'
        cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def parse(lines, path):
    """Items: ('label', name), ('dir', text), ('ins', mnemonic, operands, line number, text)."""
    items = []
    for number, raw in enumerate(lines, 1):
        line = raw.rstrip('\n')
        stripped = line.strip()
        if not stripped:
            continue
        m = re.fullmatch(r'([A-Za-z_.$][\w.$]*):\s*', stripped)
        if m:
            items.append(('label', m.group(1)))
            continue
        if stripped.startswith('.'):
            if stripped.split()[0] not in DROPPED_DIRECTIVES:
                items.append(('dir', line))
            continue
        code = stripped.split(';', 1)[0].strip()
        if not code:
            continue
        fields = code.split(None, 1)
        try:
            operands = [Operand(t) for t in split_operands(fields[1])] if len(fields) > 1 else []
        except TranslateError as e:
            raise TranslateError(f"{path}:{number}: cannot translate '{stripped}': {e}")
        items.append(('ins', fields[0], operands, number, stripped))
    return items


def flag_uses(mnemonic, operands):
    """The MSP430 flags an instruction reads and those it writes."""
    op = mnemonic.split('.')[0]
    if op in JUMPS:
        return set(JUMPS[op][0]), set()
    if op == 'rrc':
        return {'C'}, set(FLAGS)
    if op == 'clrc':
        return set(), {'C'}
    if op in ('mov', 'bic') and operands and operands[0].kind == 'reg' and operands[0].reg == 2:
        return set(FLAGS), set()
    if op == 'bit' and operands and operands[-1].kind == 'reg' and operands[-1].reg == 2:
        return {'C'}, set(FLAGS)
    if op in ('call', 'ret', 'br', 'jmp'):
        return set(), set(FLAGS)
    if op in ('mov', 'bis', 'bic', 'push', 'pop', 'swpb', 'clr'):
        return set(), set()
    return set(), set(FLAGS)


def live_flags(items):
    """For each instruction, the MSP430 flags read later before being written, on the code after it
    and at the labels its jumps go to, again until what each label needs stays the same; and those
    each label needs."""
    at_label = {}
    while True:
        live, after, changed = set(), {}, False
        for index in range(len(items) - 1, -1, -1):
            item = items[index]
            if item[0] == 'label':
                changed |= at_label.get(item[1]) != live
                at_label[item[1]] = set(live)
                continue
            if item[0] == 'dir':
                if item[1].split()[0] in SECTION_DIRECTIVES:
                    live = set()
                continue
            after[index] = set(live)
            mnemonic = item[1].split('.')[0]
            uses, defs = flag_uses(item[1], item[2])
            target = at_label.get(item[2][0].text, set()) if mnemonic in JUMPS or mnemonic == 'jmp' else set()
            if mnemonic in ('call', 'ret', 'br', 'jmp'):
                live = set()
            live = (live - defs) | uses | target
        if not changed:
            return after, at_label


def mentions(o, reg):
    return o.kind in ('reg', 'idx') and o.reg == reg


def dead_after(items, start, reg):
    """Whether register reg is written before it is read on the straight path from items[start]
    on; a jump, call, return or directive ends the path as a read."""
    for item in items[start:]:
        if item[0] == 'dir':
            return False
        if item[0] != 'ins':
            continue
        op, operands = item[1], item[2]
        if op.split('.')[0] in JUMPS or op in ('call', 'ret', 'br', 'jmp', 'reti'):
            return False
        if op in ('mov', 'mov.b', 'clr') and operands[-1].kind == 'reg' and operands[-1].reg == reg \
                and not any(mentions(o, reg) for o in operands[:-1]):
            return True
        if any(mentions(o, reg) for o in operands):
            return False
    return False


def high_byte_dead(items, start, reg, labels):
    """Whether the high byte of register reg is written before it is read on every path from
    items[start] on (through the jumps to the labels of `labels`, {name: index}): a byte
    instruction reads a register's low byte alone and, unless it only compares or tests, writes
    the whole register. A call reads the argument registers and any it calls through, and keeps
    the callee-saved ones; a return reads the result's and keeps the callee-saved ones. A
    directive, a branch (br, or a move into the program counter) or a jump elsewhere ends the path
    as a read."""
    paths, seen = [start], set()
    while paths:
        if not path_writes_high_byte(items, paths.pop(), reg, labels, paths, seen):
            return False
    return True


def path_writes_high_byte(items, start, reg, labels, paths, seen):
    """high_byte_dead's walk along one path, which leaves the labels it jumps to in paths."""
    for index in range(start, len(items)):
        item = items[index]
        if item[0] == 'dir':
            return False
        if item[0] != 'ins':
            if item[1] in seen:
                return True          # followed from there already
            seen.add(item[1])
            continue
        op, size = item[1].split('.')[0], item[1].partition('.')[2]
        if op in JUMPS or op == 'jmp':
            target = item[2][0].text if item[2] else None
            if target not in labels:
                return False
            paths.append(labels[target])
            if op == 'jmp':
                return True
            continue
        operands = item[2]
        if op in ('br', 'reti') or op == 'mov' and operands[-1].kind == 'reg' and operands[-1].reg == 0 \
                or op == 'call' and (reg in (12, 13, 14, 15) or any(mentions(o, reg) for o in operands)):
            return False
        if op == 'call':
            if reg == 11:
                return True
            continue
        if op == 'ret':
            return reg not in (12, 13)
        if not any(mentions(o, reg) for o in operands):
            continue
        if any(o.kind == 'idx' and o.reg == reg for o in operands):
            return False
        written = operands[-1].kind == 'reg' and operands[-1].reg == reg and op not in ('cmp', 'bit', 'tst')
        if size == 'b' and (op in BINARY or op in EMULATED or op in ('rra', 'rrc')):
            if written:
                return True
            continue
        return op in ('mov', 'clr', 'pop') and written and not any(mentions(o, reg) for o in operands[:-1])
    return False


def guarded_count(items, label, reg):
    """The largest count the loop starting at items[label] (a label no other code names) can
    start with where a cmp.b #0 or tst.b of the low byte of register reg (moved into reg by mov
    or mov.b at most) ends in a jeq past the loop's end, so that it never starts at 0: 255, or K
    where an and #K (K < 256) made that byte; None where there is no such test."""
    name = items[label][1]
    named = re.compile(rf'(?<![\w.$]){re.escape(name)}(?![\w.$])')
    references = sum(1 for item in items if item[0] == 'dir' and named.search(item[1])
                     or item[0] == 'ins' and any(o.text == name for o in item[2]))
    end = label + 1
    while end < len(items) and items[end][0] == 'ins' and not items[end][1].startswith('j'):
        end += 1
    if references != 1 or end + 1 >= len(items) or items[end + 1][0] != 'label':
        return None
    held, jumped, tested = {reg}, False, False
    for item in reversed(items[:label]):
        if item[0] != 'ins':
            break
        op, operands = item[1], item[2]
        x = operands[-1] if operands else None
        if any(o.inc and o.reg in held for o in operands):
            break
        if op in ('jeq', 'jz') and not jumped:
            if operands[0].text != items[end + 1][1]:
                return None
            jumped = True
        elif op in ('cmp.b', 'tst.b') and jumped and not tested:
            if x.kind != 'reg' or x.reg not in held \
                    or op == 'cmp.b' and (operands[0].kind != 'imm' or operands[0].value() != 0):
                return None
            tested, held = True, {x.reg}
        elif op in ('and', 'and.b') and tested and x.kind == 'reg' and x.reg in held \
                and operands[0].kind == 'imm' and operands[0].value() is not None:
            return min(255, operands[0].value() & 0xFFFF)
        elif op in ('mov', 'mov.b', 'clr') and x.kind in ('reg', 'idx', 'abs'):
            if x.kind == 'reg' and x.reg in held:
                held.discard(x.reg)
                if op != 'clr' and operands[0].kind == 'reg':
                    held.add(operands[0].reg)
                if not held:
                    break
        else:
            break
    return 255 if tested else None


def split_offset(expr):
    """An address expression as its symbol ('' for none) and its numeric offset."""
    if re.fullmatch(r'-?\d+', expr):
        return '', int(expr)
    m = re.fullmatch(r'(.+?)([+-]\d+)', expr)
    return (m.group(1), int(m.group(2))) if m else (expr, 0)


def disp(expr, delta):
    """expr - delta as an assembler expression."""
    if delta == 0:
        return expr
    try:
        return str(int(expr, 0) - delta)
    except ValueError:
        return f'{expr}-{delta}'


class Translator:
    def __init__(self, path):
        self.path = path
        self.out = []
        self.reset()

    def reset(self):
        self.bx = None       # MSP430 register whose value BX holds, if any
        self.bp = None       # BP - SP when BP is a copy of the stack pointer
        self.bp_reg = None   # else the MSP430 register whose value BP holds, if any
        self.pushed = 0      # bytes the translation has pushed for itself (pushf) below MSP430 SP
        self.state = {f: None for f in FLAGS}

    def emit(self, text):
        self.out.append('\t' + text)

    def fail(self, reason):
        raise TranslateError(f'{self.path}:{self.number}: cannot translate \'{self.text}\': {reason}')

    # ---- operands

    def check_reg(self, n):
        if n not in WORD16 and n not in IN_MEMORY:
            self.fail(f'r{n} is no general register here')

    def base(self, n, use):
        """An address register holding rN: SI, DI, or BX/BP loaded from it."""
        if n == 10:
            return '%si'
        if n == 9:
            return '%di'
        self.check_reg(n)
        source = WORD16.get(n) or IN_MEMORY[n]
        if use == 'bx':
            if self.bx != n:
                self.emit(f'movw {source}, %bx')
                self.bx = n
            return '%bx'
        if self.bp_reg != n:
            self.emit(f'movw {source}, %bp')
            self.bp, self.bp_reg = None, n
        return '%bp'

    def memory(self, o, use='bx'):
        """The 8086 memory operand of an indexed or absolute MSP430 operand."""
        if o.kind == 'abs':
            return o.expr
        if o.reg == 1:
            if self.bp is None:
                self.emit('movw %sp, %bp')
                self.bp, self.bp_reg = 0, None
            return f'{disp(o.expr, self.bp - self.pushed)}(%bp)'
        reg = self.base(o.reg, use)
        return f'({reg})' if o.expr == '0' else f'{o.expr}({reg})'

    def is_memory(self, o):
        return o.kind in ('idx', 'abs') or o.kind == 'reg' and o.reg in IN_MEMORY

    def direct(self, o, byte, use='bx'):
        """The operand as it can stand in an 8086 instruction, or None where a byte register is missing."""
        if o.kind == 'imm':
            v = o.value()
            return f'${v & 0xFF if byte and v is not None else o.expr}'
        if o.kind == 'reg':
            self.check_reg(o.reg)
            if o.reg in IN_MEMORY:
                return IN_MEMORY[o.reg]
            if byte:
                return LOW8.get(o.reg)
            return WORD16[o.reg]
        return self.memory(o, use)

    def source(self, o, byte, use='bx'):
        """A source operand: as direct(), but a register whose value BX holds is read from BX."""
        if o.kind == 'reg' and o.reg in IN_MEMORY and self.bx == o.reg:
            return '%bl' if byte else '%bx'
        return self.direct(o, byte, use)

    def load_bx(self, o, byte):
        """Loads the source into BX (BL) and returns it; an autoincremented one takes its address from BP."""
        reg = '%bl' if byte else '%bx'
        if o.kind == 'reg' and self.bx == o.reg:
            return reg
        if o.kind == 'reg' and o.reg in (9, 10, 1) and byte:
            self.emit(f'movw {WORD16[o.reg]}, %bx')
            self.bx = o.reg if o.reg != 1 else None      # pushes and pops move SP unnoted
            return '%bl'
        src = self.direct(o, byte, 'bp' if o.inc else 'bx')
        self.emit(f'mov{"b" if byte else "w"} {src}, {reg}')
        self.bx = o.reg if o.kind == 'reg' and not byte else None
        return reg

    def increment(self, o, byte, keep_flags):
        """The autoincrement of @rN+, after the access; keeps the flags where they are still read."""
        step = 1 if byte else 2
        n = o.reg
        base_bx, base_bp = self.bx == n, self.bp_reg == n
        self.written(n)
        if n in (9, 10):
            reg = WORD16[n]
            if keep_flags:
                self.emit(f'leaw {step}({reg}), {reg}')
            else:
                for _ in range(step):
                    self.emit(f'incw {reg}')
            return
        target = WORD16.get(n) or IN_MEMORY[n]
        if not keep_flags and (n in WORD16 or step == 1):
            for _ in range(step):
                self.emit(f'incw {target}')
            return
        if base_bp:
            self.emit(f'leaw {step}(%bp), %bp')
            self.emit(f'movw %bp, {target}')
            self.bp_reg = n
            return
        if not base_bx:       # the access took rN's address from BX
            self.fail('autoincrement whose base was lost')
        self.emit(f'leaw {step}(%bx), %bx')
        self.emit(f'movw %bx, {target}')
        self.bx = n

    def written(self, n):
        if self.bx == n:
            self.bx = None
        if self.bp_reg == n:
            self.bp_reg = None
        if n == 1:
            self.bp = None

    # ---- instruction forms

    def binary(self, op, byte, src, dst, live):
        x86, writes, flags = BINARY[op]
        size = 'b' if byte else 'w'
        if src.kind == 'reg' and src.reg in (0, 2, 3) or dst.kind == 'reg' and dst.reg in (0, 2, 3):
            self.fail('status, program-counter or constant-generator register in this form')
        if src.inc and (dst.kind != 'reg' or dst.reg == src.reg):
            self.fail('autoincrement into anything but another register')
        if dst.kind == 'imm':
            self.fail('immediate destination')
        wrap = flags is None and x86 != 'mov' and bool(live)
        if wrap:
            self.emit('pushf')
            self.pushed = 2
            if self.bp is not None:
                self.bp += 2
        if dst.kind == 'reg' and dst.reg == 1 and op in ('add', 'sub') and src.kind == 'imm' \
                and src.value() is not None and not byte:
            v = src.value() if op == 'add' else -src.value()
            self.emit(f'{x86}w ${src.expr}, %sp')
            if self.bp is not None:
                self.bp -= v
            writes = False        # BP's distance to SP is known still
        elif op == 'mov' and not byte and src.kind == 'imm' and src.value() == 0 \
                and dst.kind == 'reg' and dst.reg in WORD16 and not live:
            self.emit(f'xorw {WORD16[dst.reg]}, {WORD16[dst.reg]}')
        elif op == 'mov' and not byte and src.kind == 'imm' and src.value() in (0, -1, 0xFFFF) \
                and self.is_memory(dst) and not live:
            # A word of 0 or FFFFh stored as and/or with a byte-sized immediate: shorter, flags lost.
            self.emit(f'{"andw $0" if src.value() == 0 else "orw $-1"}, {self.direct(dst, False)}')
        elif op == 'add' and src.text == dst.text and not src.inc and self.is_memory(dst):
            # A word or byte in memory doubled in place: shl's flags are add's.
            self.unary('shl', byte, dst)
        elif op in ('add', 'sub') and src.kind == 'imm' and src.value() in (1, 2, -1, -2) \
                and 'C' not in live and (dst.kind == 'reg' and dst.reg in WORD16 and dst.reg != 1
                                         or self.is_memory(dst) and src.value() in (1, -1)) \
                and not byte and (src.value() in (1, -1) or 'V' not in live):
            v = src.value() if op == 'add' else -src.value()
            target = self.direct(dst, False)
            for _ in range(abs(v)):
                self.emit(f'{"inc" if v > 0 else "dec"}w {target}')
        else:
            self.flags_live = bool(live)
            self.general(op, x86, writes, byte, size, src, dst)
        if src.inc:
            self.increment(src, byte, bool(live))
        if wrap:
            self.emit('popf')
            self.pushed = 0
            if self.bp is not None:
                self.bp -= 2
        if writes and dst.kind == 'reg':
            self.written(dst.reg)
            if dst.reg in IN_MEMORY and self.out[-1] == f'\tmovw %bx, {IN_MEMORY[dst.reg]}':
                self.bx = dst.reg      # BX holds what was stored
        if flags is not None:
            self.state = dict(flags)
            if op in ('add', 'sub') and self.out[-1].lstrip().startswith(('inc', 'dec')):
                self.state['C'] = None

    def general(self, op, x86, writes, byte, size, src, dst):
        bic_value = op == 'bic' and src.kind != 'imm'
        if op == 'bic' and src.kind == 'imm':
            v = src.value()
            src_text = f'${(~v) & (0xFF if byte else 0xFFFF)}' if v is not None else f'$~({src.expr})'
        else:
            src_text = None
        if op == 'mov' and byte and dst.kind == 'reg' and src.kind == 'reg' and src.reg == dst.reg:
            # mov.b rN, rN: the zero extension alone.
            if self.high_dead:
                pass
            elif dst.reg in HIGH8:
                self.emit(f'movb $0, {HIGH8[dst.reg]}')
            elif dst.reg in IN_MEMORY:
                self.emit(f'movb $0, {IN_MEMORY[dst.reg]}+1')
            elif dst.reg in (9, 10) and not self.flags_live:
                self.emit(f'andw $255, {WORD16[dst.reg]}')
            elif dst.reg in (9, 10):
                self.emit(f'movw {WORD16[dst.reg]}, %bx')
                self.emit('movb $0, %bh')
                self.emit(f'movw %bx, {WORD16[dst.reg]}')
                self.bx = dst.reg
            else:
                self.fail('byte operation on the stack pointer')
            return
        if op == 'mov' and byte and dst.kind == 'reg' and dst.reg != 1:
            # A byte moved into a register: the zero-extended word, stored whole.
            target = WORD16.get(dst.reg) or IN_MEMORY[dst.reg]
            if src.kind == 'imm' and src.value() is not None:
                if src.value() & 0xFF == 0 and not self.flags_live:      # as clr, where flags are dead
                    self.emit(f'xorw {target}, {target}' if dst.reg in WORD16 else f'andw $0, {target}')
                elif self.high_dead and dst.reg not in (9, 10):
                    self.emit(f'movb ${src.value() & 0xFF}, {LOW8.get(dst.reg) or target}')
                else:
                    self.emit(f'movw ${src.value() & 0xFF}, {target}')
                return
            if dst.reg in IN_MEMORY and self.high_dead:
                # The low byte alone, where nothing reads the high one before it is written.
                byte_source = self.source(src, True)
                if byte_source is None or self.is_memory(src):
                    byte_source = self.load_bx(src, True)
                    self.bx = None
                self.emit(f'movb {byte_source}, {target}')
                return
            if dst.reg in IN_MEMORY:
                self.load_bx(src, True)
                self.emit('movb $0, %bh')
                self.bx = None
                self.emit(f'movw %bx, {target}')
                return
        dst_reg = dst.kind == 'reg' and dst.reg in WORD16
        if dst_reg and (not byte or dst.reg in LOW8):
            # Destination in an 8086 register.
            reg = LOW8[dst.reg] if byte else WORD16[dst.reg]
            if src_text is None:
                if bic_value:
                    src_text = self.load_bx(src, byte)
                    self.emit(f'not{size} {src_text}')
                    self.bx = None
                elif op == 'cmp' and src.kind == 'imm' and src.value() == 0:
                    x86, src_text = 'test', reg
                else:
                    src_text = self.source(src, byte, 'bx')
                    if src_text is None:
                        src_text = self.load_bx(src, byte)
            self.emit(f'{x86}{size} {src_text}, {reg}')
            if byte and writes and not self.high_dead:
                self.emit(f'movb $0, {HIGH8[dst.reg]}')
            return
        if dst_reg:
            # A byte operation on SI, DI or SP: done in BL.
            if dst.reg == 1:
                self.fail('byte operation on the stack pointer')
            same = src.kind == 'reg' and src.reg == dst.reg
            other = src.kind == 'reg' and src.reg in (9, 10) and not same
            if same:
                src_text = src_text or '%bl'
            elif other:
                src_text = '%al'       # SI or DI lent to AX for the byte
            elif src_text is None:
                src_text = self.direct(src, byte, 'bp')     # BX is about to take the destination
            if op == 'mov' and other:
                self.emit(f'movw {WORD16[src.reg]}, %bx')
            else:
                if op != 'mov' or same:
                    self.emit(f'movw {WORD16[dst.reg]}, %bx')
                if other:
                    self.emit(f'xchgw %ax, {WORD16[src.reg]}')
                if bic_value:           # the complement of the source byte, in BH
                    self.emit(f'movb {src_text}, %bh')
                    self.emit('notb %bh')
                    src_text = '%bh'
                if not bic_value or not other:
                    self.emit(f'{x86}b {src_text}, %bl')
                if other:
                    self.emit(f'xchgw %ax, {WORD16[src.reg]}')
                if bic_value and other:
                    self.emit(f'{x86}b {src_text}, %bl')
            self.bx = None
            if writes:
                if not self.high_dead:
                    self.emit('movb $0, %bh')
                self.emit(f'movw %bx, {WORD16[dst.reg]}')
            return
        if not writes and dst.kind == 'reg' and self.bx == dst.reg and src_text is None \
                and not (src.kind == 'reg' and byte and src.reg in (1, 9, 10)):
            # cmp, bit or tst of a register kept in memory whose value BX holds: on BX.
            reg = '%bl' if byte else '%bx'
            if op == 'cmp' and src.kind == 'imm' and src.value() == 0:
                self.emit(f'test{size} {reg}, {reg}')
            else:
                self.emit(f'{x86}{size} {self.direct(src, byte, "bp")}, {reg}')
            return
        # Destination in memory (a register kept in memory, an indexed or an absolute operand).
        use = 'bx'
        if src_text is None:
            if bic_value or self.is_memory(src) or src.kind == 'reg' and byte and src.reg not in LOW8:
                src_text = self.load_bx(src, byte)
                use = 'bp'
                if bic_value:
                    self.emit(f'not{size} {src_text}')
                    self.bx = None
            else:
                src_text = self.source(src, byte)
                if src_text in ('%bx', '%bl'):
                    use = 'bp'
        dst_text = self.direct(dst, byte, use)
        self.emit(f'{x86}{size} {src_text}, {dst_text}')
        if byte and writes and dst.kind == 'reg' and not self.high_dead:
            self.emit(f'movb $0, {IN_MEMORY[dst.reg]}+1')

    def unary(self, x86, byte, dst, before=()):
        """A one-operand 8086 instruction on the MSP430 operand (rra, rrc, swpb's xchg ...)."""
        size = 'b' if byte else 'w'
        for line in before:
            self.emit(line)
        if dst.kind == 'reg' and dst.reg in WORD16 and dst.reg != 1:
            if not byte or dst.reg in LOW8:
                self.emit(f'{x86}{size} {LOW8[dst.reg] if byte else WORD16[dst.reg]}')
                if byte and not self.high_dead:
                    self.emit(f'movb $0, {HIGH8[dst.reg]}')
            else:
                self.emit(f'movw {WORD16[dst.reg]}, %bx')
                self.emit(f'{x86}b %bl')
                self.emit('movb $0, %bh')
                self.emit(f'movw %bx, {WORD16[dst.reg]}')
                self.bx = None
        elif self.is_memory(dst):
            self.emit(f'{x86}{size} {self.direct(dst, byte)}')
            if byte and dst.kind == 'reg' and not self.high_dead:
                self.emit(f'movb $0, {IN_MEMORY[dst.reg]}+1')
        else:
            self.fail('operand this instruction cannot take')
        if dst.kind == 'reg':
            self.written(dst.reg)

    def swpb(self, dst):
        if dst.kind == 'reg' and dst.reg in LOW8:
            self.emit(f'xchgb {LOW8[dst.reg]}, {HIGH8[dst.reg]}')
        elif dst.kind == 'reg' and dst.reg in (9, 10):
            reg = WORD16[dst.reg]
            self.emit(f'xchgw %ax, {reg}')
            self.emit('xchgb %al, %ah')
            self.emit(f'xchgw %ax, {reg}')
        elif self.is_memory(dst):
            mem = self.direct(dst, False, 'bp')
            if not (dst.kind == 'reg' and self.bx == dst.reg):
                self.emit(f'movw {mem}, %bx')
            self.emit('xchgb %bl, %bh')
            self.emit(f'movw %bx, {mem}')
            self.bx = None
        else:
            self.fail('swpb of this operand')
        if dst.kind == 'reg':
            self.written(dst.reg)
            if dst.reg in IN_MEMORY:
                self.bx = dst.reg      # BX holds what was stored

    def sxt(self, dst, live):
        if dst.kind == 'reg' and dst.reg == 12:
            target = '%ax'
            self.emit('cbtw')
        elif dst.kind == 'reg' and dst.reg == 1 or dst.kind == 'imm':
            self.fail('sxt of this operand')
        else:                 # lent to AX for the cbw
            target = WORD16.get(dst.reg) if dst.kind == 'reg' else None
            target = target or self.direct(dst, False)
            self.emit(f'xchgw %ax, {target}')
            self.emit('cbtw')
            self.emit(f'xchgw %ax, {target}')
        if dst.kind == 'reg':
            self.written(dst.reg)
        if live:
            self.emit(f'cmpw $0, {target}')
            self.state = {'C': 'nz', 'Z': 'z', 'N': 's', 'V': 'o'}
        else:
            self.state = {f: None for f in FLAGS}

    # The carry alone as 0 or 1 in BX, per sense of the carry (flags read, then changed).
    CARRY = {'c': ['sbbw %bx, %bx', 'negw %bx'], 'nc': ['sbbw %bx, %bx', 'incw %bx'],
             'nz': ['movw $0, %bx', 'jz 1f', 'incw %bx', '1:']}

    def status_read(self, dst, following):
        """mov r2, rN: a short sequence for the Z bit alone (mov r2; rra; and #1) or the C bit alone
        (mov r2; and #1), else the whole word."""
        if dst.kind != 'reg' or dst.reg == 1:
            self.fail('status register stored anywhere but a general register')
        self.check_reg(dst.reg)
        target = WORD16.get(dst.reg) or IN_MEMORY[dst.reg]

        def masks(at):              # following[at] is and #1, rN
            return len(following) > at and following[at][1] == 'and' and len(following[at][2]) == 2 \
                and following[at][2][0].kind == 'imm' and following[at][2][0].value() == 1 \
                and self.same_reg(following[at][2][1:], dst.reg)

        zero, carry = self.state['Z'], self.state['C']
        if zero in NEGATE and following and following[0][1] == 'rra' \
                and self.same_reg(following[0][2], dst.reg) and masks(1):
            lines, taken = ['movw $0, %bx', f'j{NEGATE[zero]} 1f', 'incw %bx', '1:'], 2
        elif carry in self.CARRY and masks(0):
            lines, taken = self.CARRY[carry], 1
        else:
            self.status_word()
            self.emit(f'movw %bx, {target}')
            self.written(dst.reg)
            self.bx = dst.reg
            return 0
        reg = WORD16.get(dst.reg, '%bx')
        for line in lines:
            self.out.append(line) if line.endswith(':') else self.emit(line.replace('%bx', reg))
        if reg == '%bx':
            self.emit(f'movw %bx, {target}')
        self.written(dst.reg)
        self.bx = dst.reg if reg == '%bx' else None
        if following[taken - 1][3]:        # the flags of the and are read
            self.emit(f'cmpw $0, {target}')
            self.state = {'C': 'nz', 'Z': 'z', 'N': 's', 'V': 'o'}
        else:
            self.state = {f: None for f in FLAGS}
        return taken     # the rra and the and, or the and, are done

    def status_word(self):
        """BX = the MSP430 status word (C, Z, N, V), the flags kept."""
        self.need(self.state['C'] in STATUS_ROUTINE and self.state['Z'] == 'z' and self.state['N'] == 's'
                  and self.state['V'] == 'o', 'status register read where the flags are not all known')
        self.emit(f'call {STATUS_ROUTINE[self.state["C"]]}')

    def need(self, known, reason):
        """Refuses a read of flags that are not known here, but in a pass before the last, where a
        label may not have been given them yet: there the flags are taken as an add leaves them."""
        if known:
            return
        if not self.provisional:
            self.fail(reason)
        self.pending = True
        self.state = {'C': 'c', 'Z': 'z', 'N': 's', 'V': 'o'}

    @staticmethod
    def same_reg(operands, n):
        return len(operands) == 1 and operands[0].kind == 'reg' and operands[0].reg == n

    def status_bic(self, dst, live):
        """bic r2, rN: rN &= ~SR."""
        if dst.kind != 'reg' or dst.reg == 1:
            self.fail('bic of the status register into anything but a general register')
        self.check_reg(dst.reg)
        target = WORD16.get(dst.reg) or IN_MEMORY[dst.reg]
        self.status_word()
        if live:
            self.emit('pushf')
        self.emit('notw %bx')
        self.emit(f'andw %bx, {target}')
        if live:
            self.emit('popf')
        self.bx = None
        self.written(dst.reg)

    def jump(self, op, target):
        flag, when_set = JUMPS[op]
        if flag == 'NV':
            self.need(self.state['N'] == 's' and self.state['V'] == 'o', 'signed condition where N or V is not known')
            cond = 'ge' if when_set else 'l'
        else:
            self.need(self.state[flag] in NEGATE, f'condition on {flag}, which is not known here')
            sense = self.state[flag]
            cond = sense if when_set else NEGATE[sense]
        self.emit(f'j{cond} {target}')
        self.arrive(target)

    def transfer_target(self, o, what):
        """The operand of call/br: a symbol, or an indirect one (*%ax, *mem)."""
        if o.kind == 'imm':
            return o.expr
        if o.inc:
            self.fail(f'{what} through an autoincrement')
        if o.kind == 'reg':
            self.check_reg(o.reg)
            if o.reg == 1:
                self.fail(f'{what} through the stack pointer')
            return '*' + (WORD16.get(o.reg) or IN_MEMORY[o.reg])
        return '*' + self.memory(o)

    def instruction(self, index, items, live):
        _, mnemonic, operands, self.number, self.text = items[index]
        following = [(it[0], it[1], it[2], bool(self.live.get(index + 1 + k)))
                     if it[0] == 'ins' else ('', '', [], True)
                     for k, it in enumerate(items[index + 1:index + 3])]
        op, _, suffix = mnemonic.partition('.')
        if suffix not in ('', 'b', 'w'):
            self.fail('unknown operand size')
        byte = suffix == 'b'
        self.high_dead = byte and bool(operands) and operands[-1].kind == 'reg' \
            and high_byte_dead(items, index + 1, operands[-1].reg, self.labels)

        def count(n):
            if len(operands) != n:
                self.fail(f'{mnemonic} takes {n} operand(s)')

        if op in EMULATED:
            count(1)
            core, src = EMULATED[op]
            dst = operands[0]
            src_op = dst if src is None else Operand(src)
            return self.instruction_core(core, byte, [src_op, dst], live, following)
        return self.instruction_core(op, byte, operands, live, following)

    def instruction_core(self, op, byte, operands, live, following):
        def count(n):
            if len(operands) != n:
                self.fail(f'{op} takes {n} operand(s)')

        if op not in JUMPS and op != 'jmp' and any(o.kind == 'sym' for o in operands):
            self.fail('symbolic (PC-relative) operand')
        if byte and op not in BINARY and op not in ('rra', 'rrc'):
            self.fail(f'{op} has no byte form')

        if op in BINARY:
            count(2)
            src, dst = operands
            if op == 'mov' and src.kind == 'reg' and src.reg == 2 and not byte:
                return self.status_read(dst, following)
            if op == 'bic' and src.kind == 'reg' and src.reg == 2 and not byte:
                self.status_bic(dst, live)
                return 0
            if op == 'bit' and dst.kind == 'reg' and dst.reg == 2 and src.kind == 'imm' \
                    and src.value() == 1 and not byte:
                self.need(self.state['C'] in NEGATE, 'carry test where the carry is not known')
                self.state = {'C': self.state['C'], 'Z': NEGATE[self.state['C']], 'N': None, 'V': None}
                return 0
            if op == 'mov' and dst.kind == 'reg' and dst.reg == 0:
                if src.kind == 'idx' and src.reg == 1 and src.inc and src.expr == '0':
                    self.emit('ret')
                else:
                    self.emit(f'jmp {self.transfer_target(src, "branch")}')
                self.reset()
                self.falls = False
                return 0
            if op == 'bic' and dst.kind == 'reg' and dst.reg == 2 and src.kind == 'imm' \
                    and src.value() == 1:
                return self.clrc(following)
            if src.kind == 'idx' and src.reg == 1 and src.inc:
                if op == 'mov' and not byte:
                    return self.pop(dst)
                self.fail('stack autoincrement in this form')
            self.binary(op, byte, src, dst, live)
            return 0
        if op == 'clrc':
            count(0)
            return self.clrc(following)
        if op in ('rra', 'rrc'):
            count(1)
            dst = operands[0]
            if op == 'rra':
                self.unary('sar', byte, dst)
                self.state = {'C': 'c', 'Z': 'z', 'N': 's', 'V': 'o'}
                return 0
            self.need(self.state['C'] in ('0', 'c', 'nc'), 'rrc where the carry is not known')
            if self.state['C'] == '0':
                self.unary('shr', byte, dst)
                self.state = {'C': 'c', 'Z': 'z', 'N': 's', 'V': None}
            else:
                self.unary('rcr', byte, dst, ['cmc'] if self.state['C'] == 'nc' else [])
                self.state = {'C': 'c', 'Z': None, 'N': None, 'V': None}
            return 0
        if op == 'swpb':
            count(1)
            self.swpb(operands[0])
            return 0
        if op == 'sxt':
            count(1)
            self.sxt(operands[0], live)
            return 0
        if op == 'push':
            count(1)
            self.push(operands[0])
            return 0
        if op == 'pop':
            count(1)
            return self.pop(operands[0])
        if op == 'call':
            count(1)
            self.emit(f'call {self.transfer_target(operands[0], "call")}')
            self.reset()
            return 0
        if op == 'br':
            count(1)
            self.emit(f'jmp {self.transfer_target(operands[0], "branch")}')
            self.reset()
            self.falls = False
            return 0
        if op == 'ret':
            count(0)
            self.emit('ret')
            self.reset()
            self.falls = False
            return 0
        if op == 'jmp':
            count(1)
            self.emit(f'jmp {operands[0].text}')
            self.arrive(operands[0].text)
            self.reset()
            self.falls = False
            return 0
        if op in JUMPS:
            count(1)
            self.jump(op, operands[0].text)
            return 0
        self.fail(f'unknown instruction {op}')

    def clrc(self, following):
        """clrc before an rrc, or a move (which leaves the flags) before one, taken into it as a shr."""
        moves = 0
        while moves < len(following) and following[moves][0] == 'ins' \
                and following[moves][1] in ('mov', 'mov.b') and not any(
                    o.kind in ('reg', 'idx') and o.reg in (0, 1, 2) for o in following[moves][2]):
            moves += 1
        if moves < len(following) and following[moves][0] == 'ins' \
                and following[moves][1].split('.')[0] == 'rrc':
            self.state['C'] = '0'     # rrc becomes shr
        else:
            self.emit('clc')
            self.state['C'] = 'c'
        return 0

    def push(self, src):
        if src.kind != 'reg':
            self.fail('push of anything but a whole register')
        if src.reg == 1:
            self.fail('push of the stack pointer, which an 8086 pushes as decremented, later x86s not')
        self.check_reg(src.reg)
        self.emit(f'pushw {WORD16.get(src.reg) or IN_MEMORY[src.reg]}')
        if self.bp is not None:
            self.bp += 2

    def pop(self, dst):
        if dst.kind == 'reg':
            self.check_reg(dst.reg)
            if dst.reg == 1:
                self.fail('pop into the stack pointer')
            self.emit(f'popw {WORD16.get(dst.reg) or IN_MEMORY[dst.reg]}')
            self.written(dst.reg)
        else:
            if dst.kind == 'idx' and dst.reg == 1:
                self.fail('pop into a stack slot')
            self.emit(f'popw {self.memory(dst)}')
        if self.bp is not None:
            self.bp -= 2
        return 0

    @staticmethod
    def register_run(items, index, mnemonic, registers):
        """How many items from index are `mnemonic rN` with rN following `registers` in order."""
        count = 0
        for n in registers:
            item = items[index + count] if index + count < len(items) else None
            if not item or item[0] != 'ins' or item[1] != mnemonic or len(item[2]) != 1 \
                    or item[2][0].kind != 'reg' or item[2][0].reg != n:
                break
            count += 1
        return count

    # "rX = not C" into BX (or rX's own 8086 register), from the 8086 flags, per sense of the carry
    # (flags read, then changed).
    NOT_CARRY = {'c': ['sbbw %bx, %bx', 'incw %bx'], 'nc': ['sbbw %bx, %bx', 'negw %bx'],
                 'nz': ['movw $0, %bx', 'jnz 1f', 'incw %bx', '1:']}

    def not_carry(self, index, items):
        """mov #1, rX; bic r2, rX (rX = not C) as a short sequence. Returns the items it stood for."""
        item, after = items[index], items[index + 1] if index + 1 < len(items) else None
        if item[1] != 'mov' or not after or after[0] != 'ins' or after[1] != 'bic' or len(item[2]) != 2 \
                or len(after[2]) != 2 or item[2][0].kind != 'imm' or item[2][0].value() != 1:
            return 0
        dst = item[2][1]
        if dst.kind != 'reg' or dst.reg not in IN_MEMORY and dst.reg not in WORD16 or dst.reg == 1 \
                or after[2][0].kind != 'reg' or after[2][0].reg != 2 \
                or after[2][1].kind != 'reg' or after[2][1].reg != dst.reg:
            return 0
        sense = self.state['C']
        if sense not in self.NOT_CARRY:
            return 0          # the bic alone says why
        live = bool(self.live.get(index + 1))
        if live:
            self.emit('pushf')
        reg = WORD16.get(dst.reg, '%bx')       # worked out in place where rX is an 8086 register
        for line in self.NOT_CARRY[sense]:
            self.out.append(line) if line.endswith(':') else self.emit(line.replace('%bx', reg))
        self.written(dst.reg)
        if reg == '%bx':
            self.emit(f'movw %bx, {IN_MEMORY[dst.reg]}')
            self.bx = dst.reg
        if live:
            self.emit('popf')
        return 2

    def word_load(self, index, items):
        """mov.b A+1, rB; swpb rB; mov.b A, rC; bis rB, rC (a little-endian word read a byte at a
        time) as one word load: rC = the word, rB = its high byte shifted up unless written before it
        is read. Returns the items it stood for."""
        run = items[index:index + 4]
        if len(run) < 4 or any(it[0] != 'ins' for it in run) \
                or [it[1] for it in run] != ['mov.b', 'swpb', 'mov.b', 'bis']:
            return 0
        (high, b), (rb,), (low, c), (b2, c2) = (it[2] for it in run)
        regs = [o for o in (b, rb, c, b2, c2)]
        if any(o.kind != 'reg' or o.reg == 1 or o.reg not in WORD16 and o.reg not in IN_MEMORY
               for o in regs) or not (b.reg == rb.reg == b2.reg and c.reg == c2.reg != b.reg):
            return 0
        if high.kind != low.kind or high.kind not in ('idx', 'abs') or high.inc or low.inc \
                or high.kind == 'idx' and (high.reg != low.reg or high.reg == b.reg):
            return 0
        (hs, ho), (ls, lo) = split_offset(high.expr), split_offset(low.expr)
        if hs != ls or ho != lo + 1:
            return 0
        source = self.memory(low)
        high_dead = dead_after(items, index + 4, b.reg)
        self.written(c.reg)
        self.written(b.reg)
        if high_dead and c.reg in WORD16:
            self.emit(f'movw {source}, {WORD16[c.reg]}')
            return 4
        self.emit(f'movw {source}, %bx')
        self.emit(f'movw %bx, {WORD16.get(c.reg) or IN_MEMORY[c.reg]}')
        self.bx = c.reg
        if high_dead:
            return 4
        self.emit('movb $0, %bl')
        self.emit(f'movw %bx, {WORD16.get(b.reg) or IN_MEMORY[b.reg]}')
        self.bx = b.reg
        return 4

    @staticmethod
    def register_operand(o):
        return o.kind == 'reg' and (o.reg in WORD16 and o.reg != 1 or o.reg in IN_MEMORY)

    def shift_loop(self, index, items):
        """A loop shifting rX one bit per turn while the low byte of rC counts down:
            L: add rX, rX | clrc; rrc rX      sub.b #1, rC      jne L
        as one shift by CL: rX << n or >> n, 0 where n is 0 (256 turns) or 16 and more; rC ends 0.
        Taken only where the flags are not read after it. The count is clamped to 16, the one count
        that shifts all bits out on every x86 (a 286 or later masks it to 5 bits), inline: in two
        instructions where a test of its byte skips the loop at 0, in none where an and also keeps
        it below 16; CX is kept and rC zeroed only where they are read later. Returns the items it
        stood for."""
        label = items[index - 1] if index else None
        if not label or label[0] != 'label':
            return 0
        for body, x86 in ((('add',), 'shl'), (('clrc', 'rrc'), 'shr')):
            run = items[index:index + len(body) + 2]
            if len(run) == len(body) + 2 and all(it[0] == 'ins' for it in run) \
                    and tuple(it[1] for it in run[:len(body)]) == body:
                break
        else:
            return 0
        shift, count, jump = run[-3], run[-2], run[-1]
        rx = shift[2][-1]
        if len(shift[2]) != (2 if x86 == 'shl' else 1) or x86 == 'shl' and (
                shift[2][0].kind != 'reg' or rx.kind != 'reg' or shift[2][0].reg != rx.reg) \
                or count[1] != 'sub.b' or len(count[2]) != 2 or count[2][0].kind != 'imm' \
                or count[2][0].value() != 1 or jump[1] != 'jne' or jump[2][0].text != label[1]:
            return 0
        rc = count[2][1]
        if not self.register_operand(rx) or not self.register_operand(rc) or rx.reg == rc.reg \
                or self.live.get(index + len(run) - 1):
            return 0
        x = WORD16.get(rx.reg) or IN_MEMORY[rx.reg]
        c = WORD16.get(rc.reg) or IN_MEMORY[rc.reg]
        after = index + len(run)
        keep = rc.reg != 14 and rx.reg != 14 and not dead_after(items, after, 14)
        if rx.reg == 14:                    # the value leaves CX to the count
            self.emit('movw %cx, %bx')
            x = '%bx'
        if keep:
            self.emit(f'xchgw {c}, %cx')     # r14 kept in rC meanwhile
        elif rc.reg != 14:
            self.emit(f'movw {c}, %cx')
        largest = guarded_count(items, index - 1, rc.reg)
        if largest is not None and largest < 16:
            clamp = []
        elif largest is not None:
            clamp = ['cmpb $16, %cl', 'jb 1f', 'movb $16, %cl', '1:']
        else:                               # 0 turns to 256, which shifts all bits out too
            clamp = ['decb %cl', 'cmpb $15, %cl', 'jb 1f', 'movb $15, %cl', '1:', 'incb %cl']
        for line in clamp:
            self.out.append(line) if line.endswith(':') else self.emit(line)
        self.emit(f'{x86}w %cl, {x}')
        if rx.reg == 14:
            self.emit('movw %bx, %cx')
        elif keep:
            self.emit(f'xchgw {c}, %cx')
        if not dead_after(items, after, rc.reg):
            self.emit(f'xorw {c}, {c}' if c.startswith('%') else f'andw $0, {c}')
        self.reset()
        return len(run)

    def stack_address(self, index, items):
        """mov r1, rX; add #N, rX (the address of a stack slot) as one lea from BP, where the add's
        flags are not read. Returns the items it stood for."""
        run = items[index:index + 2]
        if len(run) < 2 or any(it[0] != 'ins' for it in run) or [it[1] for it in run] != ['mov', 'add'] \
                or len(run[0][2]) != 2 or len(run[1][2]) != 2 or self.live.get(index + 1):
            return 0
        (sp, dst), (offset, dst2) = run[0][2], run[1][2]
        if sp.kind != 'reg' or sp.reg != 1 or not self.register_operand(dst) or dst2.kind != 'reg' \
                or dst2.reg != dst.reg or offset.kind != 'imm' or offset.value() is None:
            return 0
        if self.bp is None:
            self.emit('movw %sp, %bp')
            self.bp, self.bp_reg = 0, None
        address = f'{disp(str(offset.value()), self.bp)}(%bp)'
        self.written(dst.reg)
        if dst.reg in WORD16:
            self.emit(f'leaw {address}, {WORD16[dst.reg]}')
        else:
            self.emit(f'leaw {address}, %bx')
            self.emit(f'movw %bx, {IN_MEMORY[dst.reg]}')
            self.bx = dst.reg
        self.state = {f: None for f in FLAGS}
        return 2

    def frame(self, index, items):
        """A prologue's pushes of r10 down to rK (K < 8) as a call of mspabi.s's __save_r10_to_rK,
        an epilogue's pops of rK up to r8, r9, r10 and ret as a jump to __restore_from_rK. Returns
        how many items it stood for, 0 where there is no such run."""
        saved = self.register_run(items, index, 'push', (10, 9, 8, 7, 6, 5, 4))
        if saved >= 4:
            self.emit(f'call __save_r10_to_r{11 - saved}')
            self.bx = None
            if self.bp is not None:
                self.bp += 2 * saved
            return saved
        item = items[index]
        if item[1] == 'pop' and item[2] and item[2][0].kind == 'reg' and 4 <= item[2][0].reg <= 8:
            first = item[2][0].reg
            popped = self.register_run(items, index, 'pop', tuple(range(first, 11)))
            after = items[index + popped] if index + popped < len(items) else None
            if popped == 11 - first and after and after[0] == 'ins' and after[1] == 'ret':
                self.emit(f'jmp __restore_from_r{first}')
                self.reset()
                self.falls = False
                return popped + 1
        return 0

    def caches(self):
        return (self.bx, self.bp, self.bp_reg) + tuple(self.state[f] for f in FLAGS)

    def arrive(self, label):
        """Notes what BX and BP hold and what the flags mean where control goes to a label."""
        self.arrivals.setdefault(label, []).append(self.caches())

    @staticmethod
    def meet(states, needed):
        """What all the arrivals at a label agree on: BX and BP as one, each flag the label needs
        (those it does not are left unknown)."""
        caches = states[0][:3] if all(state[:3] == states[0][:3] for state in states) else (None,) * 3
        flags = tuple(values[0] if flag in needed and all(v == values[0] for v in values) else None
                      for flag, values in zip(FLAGS, zip(*(state[3:] for state in states))))
        return caches + flags

    def translate(self, items, marks=None, escaped=None):
        """Translates, first taking BX, BP and the flags as unknown at every label, then each as what
        all the jumps to a label (and the code falling into it) agree on, again until what each label
        was given is what reaches it; a last pass refuses a read of flags still unknown. A label named
        anywhere but in a jump (in these items, or among `escaped` where they are part of a program)
        stays unknown."""
        escaped = escaped_labels(items) if escaped is None else escaped
        self.live, needed = live_flags(items)
        self.entry, unknown = {}, (None,) * (3 + len(FLAGS))
        for _ in range(8):
            text = self.translate_once(items, marks, True)
            meet = {label: agreed for label, states in self.arrivals.items() if label not in escaped
                    for agreed in [self.meet(states, needed.get(label, set()))] if agreed != unknown}
            if all(meet.get(label) == state for label, state in self.entry.items()):
                if meet == self.entry:
                    return self.translate_once(items, marks, False) if self.pending else text
                self.entry = meet
            else:                # what a label was given no longer reaches it: give it less
                self.entry = {label: state for label, state in meet.items()
                              if self.entry.get(label, state) == state}
        self.entry = {}
        return self.translate_once(items, marks, False)

    def translate_once(self, items, marks, provisional):
        live = self.live
        self.labels = {item[1]: index for index, item in enumerate(items) if item[0] == 'label'}
        self.provisional, self.pending = provisional, False
        self.out = ['\t.code16', '\t.arch i8086', '\t.include "registers.inc"']
        self.arrivals = {}
        self.falls = False
        if marks is not None:
            marks.clear()
        self.reset()
        skip = 0
        for index, item in enumerate(items):
            if item[0] == 'dir':
                self.out.append(item[1])
                if item[1].split()[0] in SECTION_DIRECTIVES:
                    self.falls = False
                continue
            if item[0] == 'label':
                self.out.append(item[1] + ':')
                if self.falls:
                    self.arrive(item[1])
                self.reset()
                given = self.entry.get(item[1], (None,) * (3 + len(FLAGS)))
                self.bx, self.bp, self.bp_reg = given[:3]
                self.state = dict(zip(FLAGS, given[3:]))
                self.falls = True
                continue
            self.falls = True
            if marks is not None:       # a run taken as one counts in the class of the run
                marks.append(run if skip else instruction_class(item))
                self.out.append(f'.Lclass_{len(marks) - 1}:')
            if skip:
                skip -= 1
                continue
            self.number, self.text = item[3], item[4]
            for pattern, run in ((self.frame, 'prologue or epilogue run'),
                                 (self.not_carry, 'status read: not C'),
                                 (self.word_load, 'word read by bytes'),
                                 (self.stack_address, 'stack slot address'),
                                 (self.shift_loop, 'shift loop')):
                taken = pattern(index, items)
                if taken:
                    skip = taken - 1
                    break
            else:
                run = 'status read: one bit'
                skip = self.instruction(index, items, live[index])
            if marks is not None and skip:
                marks[-1] = run
        return '\n'.join(self.out) + '\n'


def escaped_labels(items):
    """The names items use anywhere but as a jump's target."""
    escaped = set()
    for item in items:
        if item[0] == 'dir':
            escaped.update(re.findall(r'[A-Za-z_.$][\w.$]*', item[1]))
        elif item[0] == 'ins' and item[1] != 'jmp' and item[1].split('.')[0] not in JUMPS:
            escaped.update(re.findall(r'[A-Za-z_.$][\w.$]*', item[4].split(None, 1)[-1]))
    return escaped


def function_ranges(items):
    """(first, end) item indices of each function: from its label (one a .type directive calls a
    function) to the next function or section."""
    named = {m.group(1) for item in items if item[0] == 'dir'
             for m in [re.match(r'\s*\.type\s+([\w.$]+),\s*@function', item[1])] if m}
    ranges, first = [], None
    for index, item in enumerate(items):
        starts = item[0] == 'label' and item[1] in named
        if first is not None and (starts or item[0] == 'dir' and item[1].split()[0] in SECTION_DIRECTIVES):
            ranges.append((first, index))
            first = None
        if starts:
            first = index
    if first is not None:
        ranges.append((first, len(items)))
    return ranges


def frame_of(items, first, end):
    """The callee-saved registers a function's prologue pushes, in order, and the indices of its
    prologue's and epilogues' pushes and pops; None where it pops one of them anywhere but in an
    epilogue (the prologue's pops reversed, then ret), which may restore what the prologue saved."""
    def register(item, mnemonic):
        return item[1] == mnemonic and len(item[2]) == 1 and item[2][0].kind == 'reg' and item[2][0].reg

    index, saved = first + 1, []
    while index < end and items[index][0] == 'ins' and register(items[index], 'push') in CALLEE_SAVED \
            and items[index][2][0].reg not in saved:
        saved.append(items[index][2][0].reg)
        index += 1
    frame = set(range(first + 1, index))
    while index < end:
        item = items[index]
        index += 1
        if item[0] != 'ins':
            continue
        if register(item, 'pop') not in saved:
            continue
        run = items[index - 1:index + len(saved)]
        if len(run) != len(saved) + 1 or any(it[0] != 'ins' for it in run) \
                or [register(it, 'pop') for it in run[:-1]] != saved[::-1] or run[-1][1] != 'ret':
            return None
        frame.update(range(index - 1, index - 1 + len(saved)))
        index += len(saved) - 1
    return saved, frame


def placements(saved):
    """Each way to give SI and DI (r10 and r9, where the function saves them) to saved registers:
    {register: the register whose place it takes}; the first is no change."""
    fast = [n for n in FAST if n in saved]
    for chosen in itertools.combinations(saved, len(fast)):
        free = [n for n in fast if n not in chosen]
        taken = [n for n in chosen if n not in fast]
        yield {**dict(zip(taken, free)), **dict(zip(free, taken))}


def renamed(item, places):
    """An instruction with its registers moved to their places."""
    def moved(o):
        if o.kind not in ('reg', 'idx') or o.reg not in places:
            return o
        return Operand(re.sub(r'(?<![\w.$])r\d+(?=\)|\+|$)', f'r{places[o.reg]}', o.text))
    return item[:2] + ([moved(o) for o in item[2]],) + item[3:]


def place_registers(items, path, include):
    """Gives each function's SI and DI to the saved registers whose 8086 code is then shortest: a
    function that saves its callee-saved registers in its prologue may keep any of them in any of
    their places, its prologue and epilogues left as they are. Each way is translated and assembled
    once; a way that cannot be translated is left out."""
    escaped = escaped_labels(items)
    trials, text = {}, ['\t.code16', '\t.arch i8086', '\t.include "registers.inc"']
    for first, end in function_ranges(items):
        frame = frame_of(items, first, end)
        ways = list(placements(frame[0])) if frame else []
        for way, places in enumerate(ways if len(ways) > 1 else []):
            moved = [renamed(item, places) if item[0] == 'ins' and index not in frame[1] else item
                     for index, item in enumerate(items[first:end], first)]
            try:
                out = Translator(path).translate(moved, escaped=escaped)
            except TranslateError:
                continue
            section = f'.text.way{first}_{way}'
            trials[section] = (first, end, frame[1], places)
            body = out.split('\n')[3:]
            defined = {m.group(1) for line in body for m in [re.match(r'([A-Za-z_.$][\w.$]*):', line)] if m}
            local = re.compile(r'(?<![\w.$])(' + '|'.join(map(re.escape, defined)) + r')(?![\w.$])') \
                if defined else None
            text.append(f'\t.section {section}, "ax"')
            text.extend(local.sub(lambda m: f'{m.group(1)}.way{way}', line) if local else line
                        for line in body if not line.startswith('\t.section'))
    if not trials:
        return items
    sizes = section_sizes('\n'.join(text) + '\n', include)
    chosen = {}
    for section, (first, end, frame, places) in trials.items():
        best = chosen.get(first)
        if best is None or sizes[section] < best[0]:
            chosen[first] = (sizes[section], end, frame, places)
    placed = list(items)
    for first, (_, end, frame, places) in chosen.items():
        for index in range(first, end):
            if placed[index][0] == 'ins' and index not in frame:
                placed[index] = renamed(placed[index], places)
    return placed


def section_sizes(text, include):
    """{section: bytes} of an assembled 8086 text."""
    with tempfile.TemporaryDirectory() as folder:
        source, obj = os.path.join(folder, 'ways.s'), os.path.join(folder, 'ways.o')
        with open(source, 'w') as f:
            f.write(text)
        subprocess.run(['as', '--32', '-I', include, source, '-o', obj], check=True)
        table = subprocess.run(['objdump', '-h', obj], capture_output=True, text=True, check=True).stdout
    return {m.group(1): int(m.group(2), 16) for m in re.finditer(r'^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s', table, re.M)}


def instruction_class(item):
    """The class --stats counts an instruction in: its mnemonic, with status reads apart."""
    mnemonic, operands = item[1], item[2]
    if mnemonic in ('mov', 'bic') and operands and operands[0].kind == 'reg' and operands[0].reg == 2:
        return 'status read'
    if any(o.kind == 'reg' and o.reg in IN_MEMORY for o in operands):
        return mnemonic + ' (memory register)'
    return mnemonic


def stats(items, translator, include):
    """Assembles a marked translation and prints bytes per instruction class."""
    marks = []
    text = translator.translate(items, marks)
    with tempfile.TemporaryDirectory() as folder:
        source, obj = os.path.join(folder, 'marked.s'), os.path.join(folder, 'marked.o')
        with open(source, 'w') as f:
            f.write(text)
        subprocess.run(['as', '--32', '-L', '-I', include, source, '-o', obj], check=True)
        table = subprocess.run(['objdump', '-t', '-h', obj], capture_output=True, text=True,
                               check=True).stdout
    sizes = {}
    for m in re.finditer(r'^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s', table, re.M):
        sizes[m.group(1)] = int(m.group(2), 16)
    points = {}
    for m in re.finditer(r'^([0-9a-f]+)\s.*\s(\S+)\s+[0-9a-f]+\s+(\S+)$', table, re.M):
        if m.group(3).startswith('.Lclass_'):
            points.setdefault(m.group(2), []).append((int(m.group(1), 16), int(m.group(3)[8:])))
    totals = {}
    for section, marks_in in points.items():
        marks_in.sort()
        ends = [a for a, _ in marks_in[1:]] + [sizes[section]]
        for (start, number), end in zip(marks_in, ends):
            name = marks[number]
            count, size = totals.get(name, (0, 0))
            totals[name] = (count + 1, size + end - start)
    all_count = sum(c for c, _ in totals.values())
    all_bytes = sum(b for _, b in totals.values())
    print(f'{"class":28} {"count":>6} {"bytes":>7} {"per instr":>9}')
    for name, (count, size) in sorted(totals.items(), key=lambda kv: -kv[1][1]):
        print(f'{name:28} {count:6} {size:7} {size / count:9.2f}')
    print(f'{"all":28} {all_count:6} {all_bytes:7} {all_bytes / max(all_count, 1):9.2f}')


def main(argv):
    args = list(argv)
    if '-h' in args or '--help' in args:
        sys.stdout.write(__doc__)
        return 0
    want_stats = '--stats' in args
    if want_stats:
        args.remove('--stats')
    output = None
    if '-o' in args:
        at = args.index('-o')
        output = args[at + 1]
        del args[at:at + 2]
    if len(args) != 1 or args[0].startswith('-'):
        sys.stderr.write(__doc__)
        return 2
    path = args[0]
    try:
        include = os.path.dirname(os.path.abspath(__file__))
        with open(path) as f:
            items = place_registers(parse(f.readlines(), path), path, include)
        translator = Translator(path)
        if want_stats:
            stats(items, translator, include)
            return 0
        text = translator.translate(items)
    except TranslateError as e:
        sys.stderr.write(f'translate.py: {e}\n')
        return 1
    except OSError as e:
        sys.stderr.write(f'translate.py: {path}: {e.strerror}\n')
        return 1
    if output:
        with open(output, 'w') as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
