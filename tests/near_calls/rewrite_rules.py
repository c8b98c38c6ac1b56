"""rewrite_rules.py: what must hold of a link's assembly once near_calls.py has rewritten it, read
on its own terms: a call of each width reaches a function that returns through as many bytes, and
nothing but a direct call or jump reaches a function that returns through 2."""
import re

SYMBOL = re.compile(r"[A-Za-z_.][\w.$]*")
INSTRUCTION = re.compile(r"^\s*(\w+)\s*(.*?)\s*$")
WIDTHS = {"retw": 16, "ret": 32, "retl": 32}
CALLS = {"callw": 16, "call": 32, "calll": 32}


def faults(lines):
    """Each way the assembly breaks the rules, as a sentence that names the function."""
    bodies, owner, globl, aliases = {}, [None] * len(lines), set(), {}
    for index, line in enumerate(lines):
        match = re.match(r"^\s*\.type\s+([\w.$]+),\s*@function", line)
        if match:
            end = next(i for i in range(index, len(lines)) if re.match(r"^\s*\.size\s+" + re.escape(match.group(1)) + ",", lines[i]))
            bodies[match.group(1)] = (index, end)
            owner[index:end] = [match.group(1)] * (end - index)
        match = re.match(r"^\s*\.globl\s+([\w.$]+)", line)
        if match:
            globl.add(match.group(1))
        match = re.match(r"^\s*\.set\s+([\w.$]+),\s*([\w.$]+)\s*$", line)
        if match:
            aliases[match.group(1)] = match.group(2)
    named = lambda symbol: aliases.get(symbol, symbol) if aliases.get(symbol, symbol) in bodies else None

    returns = {name: set() for name in bodies}
    tails = {name: set() for name in bodies}
    for index, line in enumerate(lines):
        match = INSTRUCTION.match(line.split("#", 1)[0])
        if not match or not owner[index]:
            continue
        mnemonic, operand = match.groups()
        if mnemonic in WIDTHS:
            returns[owner[index]].add(WIDTHS[mnemonic])
        elif mnemonic.startswith("j") and named(operand):
            tails[owner[index]].add(named(operand))

    def widths(name, seen=()):
        """How the function returns: its own returns and those of the functions it jumps to."""
        found = set(returns[name])
        for target in tails[name] - set(seen) - {name}:
            found |= widths(target, seen + (name,))
        return found

    found = []
    short = {name for name in bodies if 16 in widths(name)}
    found += ["%s returns through 2 bytes and is global" % name for name in sorted(short & globl)]
    section = ".text"
    for index, line in enumerate(lines):
        code = line.split("#", 1)[0]
        match = re.match(r"^\s*\.section\s+([^,\s]+)", code)
        section = match.group(1) if match else section
        if section.startswith(".fini_array") or re.match(r"^\s*\.(type|size|set|globl)\s", code) \
                or re.match(r"^[\w.$]+:\s*$", code):
            continue    # the discarded destructors' table; a function's own name, size and label
        match = INSTRUCTION.match(code)
        mnemonic, operand = match.groups() if match else ("", "")
        if mnemonic in CALLS and named(operand):
            target = named(operand)
            if widths(target) - {CALLS[mnemonic]}:
                found.append("line %d: a %d-bit call to %s, whose returns are %s-bit"
                             % (index + 1, CALLS[mnemonic], target,
                                " and ".join(map(str, sorted(widths(target))))))
            continue
        if mnemonic.startswith("j") and named(operand):
            continue
        for symbol in SYMBOL.findall(code):
            if named(symbol) in short:
                found.append("line %d: %s, which returns through 2 bytes, is reached by pointer: %s"
                             % (index + 1, named(symbol), code.strip()))
    return found
