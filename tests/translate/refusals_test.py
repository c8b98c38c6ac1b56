#!/usr/bin/python3
"""refusals_test.py: the translator stops at a form it does not know, naming the input's file and
line and the line's text, and writes nothing; the same lines with the form replaced translate. Its
command line: help, a missing input and a wrong use each end with their own code and words."""
import os
import subprocess
import sys
import tempfile

import machines

# (what, lines before the form, the form, what the form's reason says)
CASES = [
    ('an instruction it has no translation for', [], 'addc\tr12, r13', 'unknown instruction'),
    ('decimal arithmetic', [], 'dadd\tr12, r13', 'unknown instruction'),
    ('a symbolic operand', [], 'mov\tcounter, r12', 'symbolic'),
    ('an operand of no known form', [], 'mov\t@r12+4, r13', 'no form'),
    ('an unknown size', [], 'mov.a\tr12, r13', 'size'),
    ('the constant generator as a register', [], 'mov\tr3, r12', 'constant-generator'),
    ('a push of an immediate', [], 'push\t#5', 'push'),
    ('a push of the stack pointer', [], 'push\tr1', 'stack pointer'),
    ('a condition whose flags the paths into its label set apart', ['cmp\tr12, r13', 'jeq\t.LBB0_1',
     'and\tr12, r13', '.LBB0_1:'], 'jhs\t.LBB0_2', 'not known'),
    ('a condition after a label that data names', ['cmp\tr12, r13', '.LBB0_1:', '.short\t.LBB0_1'],
     'jeq\t.LBB0_2', 'not known'),
    ('a signed condition after xor, whose V differs', ['xor\tr12, r13'], 'jl\t.LBB0_2', 'N or V'),
    ('the status word after xor', ['xor\tr12, r13'], 'mov\tr2, r14', 'not all known'),
    ('rrc where the carry is Z inverted', ['and\tr12, r13'], 'rrc\tr14', 'carry'),
    ('a byte push', [], 'push.b\tr12', 'no byte form'),
    ('a byte call', [], 'call.b\tr12', 'no byte form'),
    ('a call through an autoincrement', [], 'call\t@r12+', 'autoincrement'),
    ('a branch through an autoincrement', [], 'mov\t@r13+, r0', 'autoincrement'),
]
VALID = 'mov\tr12, r13'

# (what, the arguments, the exit code, what standard output or error says)
COMMAND_LINES = [
    ('help', ['--help'], 0, 'Usage: translate.py'),
    ('a missing input', ['{folder}/missing.s'], 1, 'missing.s: No such file or directory'),
    ('no input', [], 2, 'Usage: translate.py'),
    ('an unknown option', ['--fast', '{folder}/in.s'], 2, 'Usage: translate.py'),
]


def translate(folder, lines):
    path = os.path.join(folder, 'in.s')
    with open(path, 'w') as f:
        f.write('\t.section\t.text.f,"ax",@progbits\nf:\n' + ''.join(f'\t{line}\n' if not line.endswith(':')
                                                                else f'{line}\n' for line in lines))
    out = os.path.join(folder, 'out.s')
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([sys.executable, machines.TRANSLATOR, path, '-o', out],
                          capture_output=True, text=True)
    return path, done, os.path.exists(out)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for what, before, form, reason in CASES:
            path, done, wrote = translate(folder, before + [form, 'ret'])
            line = 2 + len(before) + 1
            want = f'{path}:{line}: cannot translate \'{form}\''
            problems = []
            if done.returncode != 1:
                problems.append(f'exit code {done.returncode}')
            if want not in done.stderr or reason not in done.stderr:
                problems.append(f'said {done.stderr.strip()!r}, not {want}: ...{reason}...')
            if wrote:
                problems.append('wrote an output')
            _, control, control_wrote = translate(folder, before + [VALID, 'ret'])
            if control.returncode != 0 or not control_wrote:
                problems.append(f'the lines without the form fail too: {control.stderr.strip()}')
            for problem in problems:
                failures += 1
                print(f'FAIL {what}: {problem}')
            if not problems:
                print(f'ok   {what}: {done.stderr.strip()}')
        for what, arguments, code, says in COMMAND_LINES:
            done = subprocess.run([sys.executable, machines.TRANSLATOR] + [a.format(folder=folder) for a in arguments],
                                  capture_output=True, text=True)
            if done.returncode != code or says not in done.stdout + done.stderr or 'Traceback' in done.stderr:
                failures += 1
                print(f'FAIL {what}: exit code {done.returncode}, said {(done.stdout + done.stderr).strip()[:200]!r}')
            else:
                print(f'ok   {what}: exit code {code}')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
