"""stack_reads.py: whether a function's reads of its stack stay below its return address.

With -mrtd a function that takes arguments on the stack pops them (`ret $n`), but a variadic one
does not, and still reads them above its return address, where they would move if its return
address shrank. near_calls.py gives a 2-byte return address only to functions this shows stay
below. It follows the stack pointer's depth under the return address (a lower bound once `andl`
aligns it) and the registers that hold an address in the stack, through pushes, pops, frame
set-ups and branches to labels; a read it cannot follow counts as above. An indexed read is judged
by where its array starts. A call is taken to pop nothing: this file's functions that pop stay
32-bit anyway, the assembly's entry points are cdecl, and libc's take three arguments, in registers.
"""
import re

MEMORY = re.compile(r"(-?\d*)\((%\w+)?(,[^)]*)?\)")
STACK_POINTER = re.compile(r"%e?sp\b")
REGISTERS = {r: re.compile(r"%(e?" + r + "|" + r[0] + r"[lh])\b") for r in ("ax", "bx", "cx", "dx")}
REGISTERS.update({r: re.compile(r"%e?" + r + r"\b") for r in ("si", "di", "bp")})
PUSHED = {"pushl": 4, "pushw": 2, "popl": -4, "popw": -2}
CALL_CLOBBERS = ("ax", "cx", "dx")


def register(operand):
    """The register an operand names, as REGISTERS' keys ("%edi" -> "di"), or None."""
    name = operand[1:].lstrip("e") if operand.startswith("%") else None
    return name if name in REGISTERS else None


def stays_below_return(body):
    """Whether every read of the stack in a function's body (its assembly lines) lies below its
    return address."""
    at_label = {}       # label -> the depth a branch to it had
    while True:         # again while a branch further down teaches the depth at a label
        known = len(at_label)
        below = follow(body, at_label)
        if below or len(at_label) == known:
            return below


def follow(body, at_label):
    """One pass over the body, learning the depth at the labels branches go to."""
    depth = 0           # bytes on the stack under the return address; None where not known
    pointers = {}       # register -> the highest offset from the return address it may hold
    blind = False       # the stack was read where its depth was not known (yet)
    for line in body:
        code = line.split("#", 1)[0].strip()
        label = re.fullmatch(r"([\w.$]+):", code)
        if label:
            depth = at_label.get(label.group(1)) if depth is None else depth
            continue
        if not code or code.startswith("."):
            continue
        mnemonic, _, operands = code.replace("\t", " ", 1).partition(" ")
        operands = operands.strip()
        parts = [part.strip() for part in re.split(r",(?![^(]*\))", operands)] if operands else []
        source, target = (parts[0] if len(parts) == 2 else ""), (parts[-1] if parts else "")
        for displacement, base, index in MEMORY.findall(operands):
            offset = int(displacement or 0)
            if base == "%esp":
                if depth is None:
                    blind = True
                elif offset - depth >= 0:
                    return False
            elif register(base) in pointers and mnemonic != "leal":
                if index or pointers[register(base)] + offset >= 0:
                    return False
        frame = MEMORY.fullmatch(source) if mnemonic == "leal" else None
        framed = frame and not frame.group(3) and frame.group(2)   # a base, no index
        escapes = any(REGISTERS[r].search(source if len(parts) == 2 else target) and o >= 0
                      for r, o in pointers.items())
        if mnemonic in PUSHED:
            if depth is not None:
                depth += PUSHED[mnemonic]
            if mnemonic.startswith("push") and escapes:
                return False    # an address at or above the return address leaves the registers
            pointers = {r: o for r, o in pointers.items() if not mnemonic.startswith("pop")
                        or not REGISTERS[r].search(target)}
            continue
        if STACK_POINTER.fullmatch(target):
            step = re.fullmatch(r"\$(-?\d+)", source)
            if step and mnemonic in ("subl", "addl", "andl"):
                if depth is not None:   # aligned down by andl, the depth stays a lower bound
                    depth += {"subl": 1, "addl": -1, "andl": 0}[mnemonic] * int(step.group(1))
            elif mnemonic == "movl" and register(source) in pointers:
                depth = -pointers[register(source)]
            elif framed and register(frame.group(2)) in pointers:
                depth = -(pointers[register(frame.group(2))] + int(frame.group(1) or 0))
            else:
                return False
            continue
        if not mnemonic.startswith(("cmp", "test")):
            pointers = {r: o for r, o in pointers.items() if not REGISTERS[r].search(target)}
        destination = register(target) if target.startswith("%e") else None
        if destination and (mnemonic == "movl" and source == "%esp" or framed == "%esp"):
            if depth is None:
                blind = True
            else:
                pointers[destination] = (int(frame.group(1) or 0) if framed else 0) - depth
        elif destination and framed and register(frame.group(2)) in pointers:
            pointers[destination] = pointers[register(frame.group(2))] + int(frame.group(1) or 0)
        elif STACK_POINTER.search(MEMORY.sub("", operands)):
            return False        # the stack pointer used some other way
        elif escapes:
            return False
        if mnemonic == "call":
            pointers = {r: o for r, o in pointers.items() if r not in CALL_CLOBBERS}
        elif mnemonic.startswith("j"):
            if target.startswith(".L") and depth is not None:
                at_label.setdefault(target, depth)
            depth = None if mnemonic == "jmp" else depth
        elif mnemonic.startswith("ret"):
            depth = None
    return not blind
