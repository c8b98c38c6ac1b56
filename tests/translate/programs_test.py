#!/usr/bin/python3
"""programs_test.py: both DOS programs' whole-program MSP430 assembly, compiled as the DOS build
compiles it, translates without a refusal and assembles as 8086 code (.arch i8086 refuses anything
later). Compiler warnings do not fail it: the form of every instruction is what it checks."""
import glob
import os
import sys
import tempfile

import machines

# Each program's folders and ld.lld's code-generation options, those of the build (CMakeLists.txt).
PROGRAMS = {'INSTALL.COM': (['installer', 'runtime', 'rules'],
                            ['-mllvm', '-inline-threshold=-10', '-mllvm', '-disable-lsr']),
            'QXUNZIP.EXE': (['extractor', 'runtime', 'rules'], ['-mllvm', '-inline-threshold=-10'])}
# The shared sources' own compiler options (dos_objects' FLAGS there).
SHARED = (os.path.join(machines.TOP, 'runtime'), os.path.join(machines.TOP, 'rules'))
SHARED_FLAGS = ['-mllvm', '-inline-threshold=-50']
ENTRIES = ['ProgramEntry', 'CriticalErrorHandler']


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for program, (folders, code_generation) in PROGRAMS.items():
            sources = sorted(source for name in folders
                             for source in glob.glob(os.path.join(machines.TOP, name, '*.cpp')))
            name = program.split('.')[0].lower()
            try:
                source = machines.compile_msp430(sources, folder, name, ENTRIES, warnings_fail=False,
                                                 code_generation=code_generation,
                                                 flags_of=lambda source: SHARED_FLAGS
                                                 if source.startswith(SHARED) else [])
                x86 = machines.translate(source, folder, name + '.in')
                machines.run(['as', '--32', '-I', machines.PLATFORM, x86,
                              '-o', os.path.join(folder, name + '.o')])
            except RuntimeError as e:
                failures += 1
                print(f'FAIL {program}: {e}')
                continue
            instructions = sum(1 for line in source.splitlines()
                               if line.startswith('\t') and line[1:2].isalpha())
            print(f'ok   {program}: {instructions} MSP430 instructions translated and assembled')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
