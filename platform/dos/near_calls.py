#!/usr/bin/env python3
"""near_calls.py: 16-bit calls and returns for the functions only the program's own code calls.

g++ -m16 writes 32-bit code for a 16-bit segment: every call pushes a 4-byte return address
(`calll`, 6 bytes) and every return pops one (`retl`). In a program that fits one segment the upper
half of that address is always 0. A function can return through a 2-byte address (`callw`, 3
bytes; `retw`) when nothing else depends on the size:
- it is local to the assembly file (not .globl: the hand-written assembly calls only those);
- its name appears only as the target of direct calls and jumps (no pointer to it is taken, so
  no indirect `calll *reg` reaches it);
- it takes no arguments on the stack: with -mrtd a function that does pops them (`ret $n`); one
  that reads above its return address without popping (a variadic one) is found by stack_reads.py;
  one that never returns and never jumps to another is left alone, since it shows neither;
- every function it tail-jumps to, and every function that tail-jumps to it, returns the same way
  (they share one return address), so such a group is changed whole or not at all.

Rewrites the assembly file in place: `call f` to `callw f`, and in f's body `ret` to `retw`; fails
when no call changes, which means the compiler's output no longer has the shape read here.
"""
import re
import sys

from stack_reads import stays_below_return

SYMBOL = re.compile(r"[A-Za-z_.][\w.$]*")   # "$name" is the address of name
INSTRUCTION = re.compile(r"^\s*(\w+)\s*(.*?)\s*$")


def functions(lines):
    """Each function defined in the file: name -> (first line, line past the end)."""
    found = {}
    for index, line in enumerate(lines):
        match = re.match(r"^\s*\.type\s+([\w.$]+),\s*@function", line)
        if match:
            name = match.group(1)
            end = next(i for i in range(index, len(lines))
                       if re.match(r"^\s*\.size\s+" + re.escape(name) + r",", lines[i]))
            found[name] = (index, end)
    return found


def near_functions(lines):
    """The functions that may return through 2 bytes, with their other names, and each line's function."""
    bodies = functions(lines)
    owner = [None] * len(lines)
    for name, (first, end) in bodies.items():
        for index in range(first, end):
            owner[index] = name
    # A second name for a function (a constructor's two entry points) is called like the first.
    aliases = {}
    for line in lines:
        match = re.match(r"^\s*\.set\s+([\w.$]+),\s*([\w.$]+)\s*$", line)
        if match and match.group(2) in bodies:
            aliases[match.group(1)] = match.group(2)
    function_named = lambda symbol: aliases.get(symbol, symbol if symbol in bodies else None)

    eligible = {name for name, (first, end) in bodies.items() if stays_below_return(lines[first:end])}
    returns = set()
    jumps = {name: set() for name in bodies}
    section = ".text"
    for index, line in enumerate(lines):
        code = line.split("#", 1)[0]
        match = re.match(r"^\s*\.section\s+([^,\s]+)", code)
        if match:
            section = match.group(1)
        if section.startswith(".fini_array"):
            continue   # destructors of program-wide objects: the layout discards them, nothing runs them
        if re.match(r"^\s*\.(type|size|set)\s", code) or re.match(r"^[\w.$]+:\s*$", code):
            continue   # a function's own name and size
        match = INSTRUCTION.match(code)
        mnemonic, operand = (match.group(1), match.group(2)) if match else ("", "")
        inside = owner[index]
        if inside and mnemonic in ("ret", "retl", "retw"):
            returns.add(inside)
            if operand or mnemonic == "retw":
                eligible.discard(inside)
            continue
        if mnemonic == "call" and function_named(operand):
            continue
        if inside and mnemonic.startswith("j") and not operand.startswith(".L"):
            if function_named(operand):
                jumps[inside].add(function_named(operand))
                continue
            if not re.match(r"^\*\.L", operand):
                eligible.discard(inside)   # returns through a function of another file or a pointer
        for symbol in SYMBOL.findall(code):
            eligible.discard(function_named(symbol))   # .globl, a pointer taken, data naming it

    eligible &= returns | {name for name in bodies if jumps[name]}
    # A group joined by tail jumps shares one return address.
    changed = True
    while changed:
        changed = False
        for name, targets in jumps.items():
            for target in targets:
                if (name in eligible) != (target in eligible):
                    eligible.discard(name)
                    eligible.discard(target)
                    changed = True
    near = eligible | {alias for alias, name in aliases.items() if name in eligible}
    return near, owner


def rewrite(lines):
    """The file with `callw` to each near function and `retw` in its body; and the near functions."""
    near, owner = near_functions(lines)
    result = []
    for index, line in enumerate(lines):
        match = INSTRUCTION.match(line.split("#", 1)[0])
        if match and match.group(1) == "call" and match.group(2) in near:
            line = line.replace("call", "callw", 1)
        elif match and match.group(1) == "ret" and owner[index] in near:
            line = line.replace("ret", "retw", 1)
        result.append(line)
    return result, near


def main():
    path = sys.argv[1]
    with open(path) as source:
        lines = source.read().split("\n")
    rewritten, _ = rewrite(lines)
    if not any(INSTRUCTION.match(line) and INSTRUCTION.match(line).group(1) == "callw" for line in rewritten):
        sys.exit("near_calls.py: no call in %s became 16-bit: the compiler's output no longer has "
                 "the shape this script reads" % path)
    with open(path, "w") as target:
        target.write("\n".join(rewritten))


if __name__ == "__main__":
    main()
