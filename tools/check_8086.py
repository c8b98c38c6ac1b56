"""check_8086.py: refuses any instruction past the 8086 in the code of linked DOS programs.

`python3 check_8086.py PROGRAM.elf... [--packed PROGRAM.COM STUB.bin]` decodes the code sections of
each ELF (the sections marked executable) and the unpacking stub at the start of a packed program,
one instruction at a time by the 8086's own opcode map, and prints each instruction the 8086 does
not have with its place: the file, the section and offset, the symbol it lies in and its bytes.
(A packed program's other bytes are the compressed image: its ELF is what runs.)
Exit 0 when there is none, 1 otherwise.

Data in a code section (a message behind the code that prints it) must not be read as code, so
the code is what the instruction stream reaches: every function the symbol table sizes is decoded
whole (a compiled function holds no data, and a jump table's targets lie in it), and from every
function and global symbol, and the ELF's entry, the decoding follows fall-through and direct
jumps and calls, and stops at a return, an unconditional jump and DOS's terminate calls.
"""
import collections
import struct
import sys

# One-byte opcodes past the 8086, and what they are on the processors that have them.
LATER = {0x0F: "two-byte opcode (286/386)", 0x60: "pusha (186)", 0x61: "popa (186)",
         0x62: "bound (186)", 0x63: "arpl (286)", 0x64: "FS prefix (386)", 0x65: "GS prefix (386)",
         0x66: "operand-size prefix (386)", 0x67: "address-size prefix (386)",
         0x68: "push imm16 (186)", 0x69: "imul imm16 (186)", 0x6A: "push imm8 (186)",
         0x6B: "imul imm8 (186)", 0x6C: "insb (186)", 0x6D: "insw (186)", 0x6E: "outsb (186)",
         0x6F: "outsw (186)", 0xC0: "shift by imm8 (186)", 0xC1: "shift by imm8 (186)",
         0xC8: "enter (186)", 0xC9: "leave (186)", 0xD6: "salc (undocumented)",
         0xF1: "int1 (undocumented)"}
for _escape in range(0xD8, 0xE0):
    LATER[_escape] = "coprocessor escape (no 8087 is assumed)"

PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}

# The 8086's opcodes by operand form: "m" a ModR/M byte, "b"/"w" an immediate byte or word,
# "p" a far pointer (4 bytes), "j"/"J" a relative jump of a byte or a word, "a" a direct address.
FORMS = {}
for _base in range(0x00, 0x40, 8):              # add or adc sbb and sub xor cmp
    FORMS.update({_base: "m", _base + 1: "m", _base + 2: "m", _base + 3: "m",
                  _base + 4: "b", _base + 5: "w"})
FORMS.update({op: "" for op in (0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x37, 0x3F)})
FORMS.update({op: "" for op in range(0x40, 0x60)})          # inc dec push pop of a register
FORMS.update({op: "j" for op in range(0x70, 0x80)})         # conditional jumps
FORMS.update({0x80: "mb", 0x81: "mw", 0x82: "mb", 0x83: "mb"})
FORMS.update({op: "m" for op in range(0x84, 0x90)})         # test xchg mov lea mov-sreg pop
FORMS.update({op: "" for op in range(0x90, 0xA0)})          # xchg cbw cwd wait pushf popf ...
FORMS.update({0x9A: "p", 0xA0: "a", 0xA1: "a", 0xA2: "a", 0xA3: "a", 0xA8: "b", 0xA9: "w"})
FORMS.update({op: "" for op in (0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF)})
FORMS.update({op: "b" for op in range(0xB0, 0xB8)})
FORMS.update({op: "w" for op in range(0xB8, 0xC0)})
FORMS.update({0xC2: "w", 0xC3: "", 0xC4: "m", 0xC5: "m", 0xC6: "mb", 0xC7: "mw", 0xCA: "w",
              0xCB: "", 0xCC: "", 0xCD: "b", 0xCE: "", 0xCF: "", 0xD0: "m", 0xD1: "m", 0xD2: "m",
              0xD3: "m", 0xD4: "b", 0xD5: "b", 0xD7: ""})
FORMS.update({0xE0: "j", 0xE1: "j", 0xE2: "j", 0xE3: "j", 0xE4: "b", 0xE5: "b", 0xE6: "b",
              0xE7: "b", 0xE8: "J", 0xE9: "J", 0xEA: "p", 0xEB: "j"})
FORMS.update({op: "" for op in (0xEC, 0xED, 0xEE, 0xEF, 0xF4, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB,
                                0xFC, 0xFD)})
FORMS.update({0xF6: "m", 0xF7: "m", 0xFE: "m", 0xFF: "m"})
assert not set(FORMS) & (set(LATER) | PREFIXES) and len(FORMS) + len(LATER) + len(PREFIXES) == 256

# The ModR/M reg fields an opcode does not define on the 8086, and why.
BAD_REG = {0x8C: {4: "mov from FS (386)", 5: "mov from GS (386)", 6: "undefined", 7: "undefined"},
           0x8E: {4: "mov to FS (386)", 5: "mov to GS (386)", 6: "undefined", 7: "undefined"},
           0x8F: {r: "undefined" for r in range(1, 8)},
           0xC6: {r: "undefined" for r in range(1, 8)}, 0xC7: {r: "undefined" for r in range(1, 8)},
           0xD0: {6: "undefined"}, 0xD1: {6: "undefined"}, 0xD2: {6: "undefined"}, 0xD3: {6: "undefined"},
           0xF6: {1: "undefined"}, 0xF7: {1: "undefined"},
           0xFE: {r: "undefined" for r in range(2, 8)}, 0xFF: {7: "undefined"}}
# What a ModR/M's reg field adds to the operand form: test's immediate.
REG_FORMS = {(0xF6, 0): "b", (0xF7, 0): "w"}
ENDS = {0xC2, 0xC3, 0xCA, 0xCB, 0xCF, 0xE9, 0xEA, 0xEB}     # returns and jumps: no fall-through
INDIRECT_ENDS = {(0xFF, 4), (0xFF, 5)}                       # jmp through memory or a register

SHOWN = 6                   # bytes a refusal shows from the instruction on
Instruction = collections.namedtuple("Instruction", "at length later target ends")


def decode(code, at):
    """The instruction at offset `at` of `code`. `later` says why it is no 8086 instruction (or
    is None); `target` is a direct jump's or call's destination; `ends` is true where the stream
    does not go on behind it."""
    start = at
    while at < len(code) and code[at] in PREFIXES:
        at += 1
    if at >= len(code):
        return Instruction(start, at - start, "cut off at the end of the code", None, True)
    op = code[at]
    at += 1
    if op in LATER:
        return Instruction(start, at - start, LATER[op], None, True)
    form, reg, later, target = FORMS[op], None, None, None
    if form.startswith("m"):
        if at >= len(code):
            return Instruction(start, at - start, "cut off at the end of the code", None, True)
        modrm = code[at]
        at += 1
        mod, reg, rm = modrm >> 6, (modrm >> 3) & 7, modrm & 7
        at += {0: 2 if rm == 6 else 0, 1: 1, 2: 2, 3: 0}[mod]
        later = BAD_REG.get(op, {}).get(reg)
        if op in (0xC4, 0xC5) and mod == 3 or (op, reg) in ((0xFF, 3), (0xFF, 5)) and mod == 3:
            later = "undefined with a register operand"
        form = form[1:] + REG_FORMS.get((op, reg), "")
    size = {"": 0, "b": 1, "w": 2, "p": 4, "j": 1, "J": 2, "a": 2}[form]
    if at + size > len(code):
        return Instruction(start, len(code) - start, "cut off at the end of the code", None, True)
    if form in ("j", "J"):
        offset = struct.unpack_from("<b" if form == "j" else "<h", code, at)[0]
        target = at + size + offset
    at += size
    ends = op in ENDS or (op, reg) in INDIRECT_ENDS or later is not None
    return Instruction(start, at - start, later, target, ends)


def terminates(code, previous, instruction):
    """DOS's terminate calls, which do not return: INT 20h, and INT 21h behind a load of 4Ch
    into AH (mov ah, 4Ch or mov ax, 4Cxxh)."""
    number = code[instruction.at + 1] if code[instruction.at] == 0xCD else None
    if number == 0x20:
        return True
    if number != 0x21 or previous is None:
        return False
    loaded = code[previous.at:previous.at + previous.length]
    return loaded[:2] == b"\xB4\x4C" or (len(loaded) == 3 and loaded[0] == 0xB8 and loaded[2] == 0x4C)


def walk(code, roots, whole):
    """{offset: Instruction} of everything reached in `code`: each (start, end) range of `whole`
    decoded through, and the stream followed from each root offset."""
    seen, pending = {}, list(roots)
    for start, end in whole:
        at = start
        while at < end:
            instruction = decode(code, at)
            seen[at] = instruction
            if instruction.later:
                break                       # its length is not the 8086's: the rest is unknown
            if instruction.target is not None:
                pending.append(instruction.target)
            at += instruction.length
    while pending:
        at, previous = pending.pop(), None
        while 0 <= at < len(code):
            if at in seen:
                break                       # decoded already, and what follows it
            instruction = decode(code, at)
            seen[at] = instruction
            if instruction.target is not None and instruction.target not in seen:
                pending.append(instruction.target)
            if instruction.ends or terminates(code, previous, instruction):
                break
            previous, at = instruction, at + instruction.length
    return seen


Section = collections.namedtuple("Section", "name address data")
Symbol = collections.namedtuple("Symbol", "name value size function is_global section")


def read_elf(path):
    """The executable sections of an ELF32 file, its symbols in them, and its entry."""
    with open(path, "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 1:
        raise ValueError("%s: not an ELF32 file" % path)
    entry, _, shoff = struct.unpack_from("<III", elf, 24)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", elf, 46)
    headers = [struct.unpack_from("<IIIIIIIIII", elf, shoff + n * shentsize) for n in range(shnum)]
    names = headers[shstrndx]

    def string(table, offset):
        at = table[4] + offset
        return elf[at:elf.index(b"\0", at)].decode()

    SHT_SYMTAB, SHT_NOBITS, SHF_EXECINSTR = 2, 8, 4
    sections = {n: Section(string(names, h[0]), h[3], elf[h[4]:h[4] + h[5]])
                for n, h in enumerate(headers) if h[2] & SHF_EXECINSTR and h[1] != SHT_NOBITS}
    symbols = []
    for h in headers:
        if h[1] != SHT_SYMTAB:
            continue
        for at in range(h[4], h[4] + h[5], 16):
            name, value, size, info, _, index = struct.unpack_from("<IIIBBH", elf, at)
            if index in sections and info & 0xF in (0, 2):      # no type (a label), a function
                symbols.append(Symbol(string(headers[h[6]], name), value, size, info & 0xF == 2,
                                      info >> 4 != 0, index))
    return sections, symbols, entry


def place(symbols, address):
    """The symbol an address lies in, as name+offset."""
    below = [s for s in symbols if s.value <= address and s.name]
    if not below:
        return "no symbol"
    best = max(below, key=lambda s: (s.value, s.function, not s.name.startswith("__")))
    return "%s+0x%x" % (best.name, address - best.value)


def reached(section, symbols, entry):
    """walk() over a section of read_elf: its sized functions whole, the stream from its function
    and global symbols and from the entry."""
    base, size = section.address, len(section.data)
    whole = [(s.value - base, s.value - base + s.size) for s in symbols if s.function and s.size]
    roots = [s.value - base for s in symbols if s.function or s.is_global]
    roots += [entry - base] if base <= entry < base + size else []
    return walk(section.data, roots, whole)


def elf_faults(path):
    """Lines naming every instruction past the 8086 in the code of the ELF at `path`."""
    sections, symbols, entry = read_elf(path)
    lines = []
    for index, section in sections.items():
        own = [s for s in symbols if s.section == index]
        for at, i in sorted(reached(section, own, entry).items()):
            if i.later:
                lines.append("%s: %s+0x%x (%s): %s: %s" % (
                    path, section.name, at, place(own, section.address + at),
                    section.data[at:at + SHOWN].hex(" "), i.later))
    return lines


def packed_faults(packed_path, stub_path):
    """The same for the unpacking stub that a packed program begins with: the words the packer
    fills in, then code from the program's entry to the stub's end (it reaches its second part
    by a far return, which no stream follows). The stub must be the one in the packed file."""
    with open(packed_path, "rb") as f:
        packed = f.read()
    with open(stub_path, "rb") as f:
        stub = f.read()
    module = struct.unpack_from("<H", packed, 8)[0] * 16
    entry = struct.unpack_from("<H", packed, 0x14)[0]
    if packed[:2] != b"MZ" or packed[module + entry:module + len(stub)] != stub[entry:]:
        return ["%s: does not begin with the stub %s from its entry 0x%x" % (packed_path, stub_path, entry)]
    code = packed[module:module + len(stub)]
    return ["%s: stub+0x%x: %s: %s" % (packed_path, at, code[at:at + SHOWN].hex(" "), i.later)
            for at, i in sorted(walk(code, [entry], [(entry, len(code))]).items()) if i.later]


def main(arguments):
    lines = []
    while arguments:
        if arguments[0] == "--packed":
            lines += packed_faults(arguments[1], arguments[2])
            arguments = arguments[3:]
        else:
            lines += elf_faults(arguments[0])
            arguments = arguments[1:]
    for line in lines:
        print(line)
    print("%d places with an instruction past the 8086 (the first of each stream)" % len(lines))
    return 1 if lines else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: check_8086.py PROGRAM.elf... [--packed PROGRAM STUB.bin]")
    sys.exit(main(sys.argv[1:]))
