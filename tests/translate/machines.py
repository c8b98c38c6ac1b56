"""machines.py: builds and runs one program two ways: as MSP430 code under mspdebug's simulator, and
translated to 8086 code under unicorn in 16-bit mode. Both use one 64 KB address space with the same
absolute addresses for data, so their memory can be compared byte for byte."""
import os
import re
import subprocess
import sys

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
PLATFORM = os.path.join(TOP, 'platform', 'dos')
TRANSLATOR = os.path.join(PLATFORM, 'translate.py')
MSP430_CODE = 0x1000       # where the MSP430 program's code starts
X86_CODE = 0x0100          # where the 8086 image starts; it must end before X86_LIMIT
X86_LIMIT = 0x8000
STACK_TOP = 0xF000

# The 8086 image: code, constants and data, then the start stub's entry at its head.
X86_SCRIPT = f"""
SECTIONS {{
    . = {X86_CODE:#x};
    .text : {{ *(.start) *(.text .text.*) }}
    .rodata : {{ *(.rodata .rodata.*) }}
    .data : {{ *(.data .data.*) }}
    .bss : {{ *(.bss .bss.*) }}
    __image_end = .;
    /DISCARD/ : {{ *(.note.*) *(.comment) }}
}}
"""
X86_START = f"""
        .code16
        .arch   i8086
        .section .start, "ax"
        .globl  _start
_start: movw    ${STACK_TOP:#x}, %sp
        call    {{entry}}
        hlt
"""


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise RuntimeError(f'{" ".join(command)} failed:\n{done.stdout}{done.stderr}')
    return done.stdout


def msp430_elf(source, folder, name):
    """Assembles and links an MSP430 assembly text; its code starts at MSP430_CODE."""
    path = os.path.join(folder, name)
    with open(path + '.s', 'w') as f:
        f.write(source)
    run(['clang-14', '--target=msp430', '-c', path + '.s', '-o', path + '.o'])
    run(['ld.lld', '-m', 'msp430elf', f'-Ttext={MSP430_CODE:#x}', '-e', 'start', path + '.o',
         '-o', path + '.elf'])
    return path + '.elf'


def msp430_run(elf, stop, start, length):
    """Runs the ELF under mspdebug's simulator from `start` to `stop`, with SP where the 8086 side's
    start stub leaves it; returns memory from 0."""
    symbols = {m.group(2): int(m.group(1), 16)
               for m in re.finditer(r'^([0-9a-f]+) \w (\S+)$', run(['nm', elf]), re.M)}
    out = run(['mspdebug', '-q', 'sim', f'prog {elf}', f'set pc {symbols[start]:#x}',
               f'set sp {STACK_TOP - 2:#x}',
               f'setbreak {symbols[stop]:#x}', 'run', f'md 0 {length}'])
    memory = bytearray(length)
    for m in re.finditer(r'^\s+([0-9a-f]{5}): ((?:[0-9a-f]{2} )+)', out, re.M):
        at = int(m.group(1), 16)
        data = bytes.fromhex(m.group(2).replace(' ', ''))
        memory[at:at + len(data)] = data[:max(0, length - at)]
    if f'{symbols[stop]:05x}' not in out:
        raise RuntimeError('the MSP430 run did not reach its end:\n' + out[-2000:])
    return memory


def compile_msp430(sources, folder, name, entries, warnings_fail=True, code_generation=(),
                   flags_of=lambda source: []):
    """The whole-program MSP430 assembly of C++ sources, compiled as the DOS programs are; the
    entries are kept by the link, code_generation are ld.lld's options for the program and
    flags_of(source) a source's own compiler options."""
    objects = []
    for source in sources:
        obj = os.path.join(folder, f'{name}.{len(objects)}.bc')
        run(['clang-14', '--target=msp430', '-Oz', '-flto', '-ffreestanding', '-fno-exceptions',
             '-fno-rtti', '-fno-threadsafe-statics', '-fno-c++-static-destructors',
             '-ffunction-sections', '-fdata-sections', '-DLAYOUT_SECTIONS', '-Wall', '-Wextra']
            + (['-Werror'] if warnings_fail else []) + flags_of(source) + ['-I' + TOP, '-c', source, '-o', obj])
        objects.append(obj)
    path = os.path.join(folder, name + '.s')
    kept = [word for entry in entries for word in ('-u', entry)]
    run(['ld.lld', '--lto-emit-asm', '--gc-sections'] + kept + list(code_generation) + ['-o', path] + objects)
    with open(path) as f:
        return f.read()


def translate(source, folder, name):
    """The translator's output for an MSP430 assembly text."""
    path = os.path.join(folder, name)
    with open(path + '.s', 'w') as f:
        f.write(source)
    run([sys.executable, TRANSLATOR, path + '.s',
         '-o', path + '.x86.s'])
    return path + '.x86.s'


def x86_image(x86_sources, folder, name, entry, limit=X86_LIMIT):
    """Assembles (as --32, .arch i8086) and links the translated sources with mspabi.s and a start
    stub that sets SP, calls `entry` and halts; returns the image and its symbols."""
    path = os.path.join(folder, name)
    with open(path + '.start.s', 'w') as f:
        f.write(X86_START.format(entry=entry))
    with open(path + '.ld', 'w') as f:
        f.write(X86_SCRIPT)
    objects = []
    for source in [path + '.start.s', os.path.join(PLATFORM, 'mspabi.s')] + list(x86_sources):
        obj = os.path.join(folder, f'{name}.{len(objects)}.o')
        run(['as', '--32', '-I', PLATFORM, source, '-o', obj])
        objects.append(obj)
    run(['ld', '-m', 'elf_i386', '-T', path + '.ld', '-o', path + '.elf'] + objects)
    run(['objcopy', '-O', 'binary', path + '.elf', path + '.bin'])
    symbols = {m.group(2): int(m.group(1), 16)
               for m in re.finditer(r'^([0-9a-f]+) \w (\S+)$', run(['nm', path + '.elf']), re.M)}
    with open(path + '.bin', 'rb') as f:
        image = f.read()
    if X86_CODE + len(image) > limit or symbols['__image_end'] > limit:
        raise RuntimeError(f'{name}: the 8086 image passes {limit:#x}')
    return image, symbols


def x86_run(image, symbols, memory=None, steps=50_000_000, hooks=()):
    """Runs the image from _start to its hlt under unicorn (16-bit mode, all segments 0) over the
    given 64 KB memory; returns the memory after the run. Each of `hooks`, a (callback, address)
    pair, is called as unicorn calls a code hook whenever the run reaches that address."""
    from unicorn import UC_HOOK_CODE, Uc, UC_ARCH_X86, UC_MODE_16
    from unicorn.x86_const import UC_X86_REG_SP, UC_X86_REG_IP
    machine = Uc(UC_ARCH_X86, UC_MODE_16)
    machine.mem_map(0, 0x10000)
    if memory is not None:
        machine.mem_write(0, bytes(memory))
    machine.mem_write(X86_CODE, image)
    machine.reg_write(UC_X86_REG_SP, STACK_TOP)
    for callback, address in hooks:
        machine.hook_add(UC_HOOK_CODE, callback, begin=address, end=address)
    start = symbols['_start']
    stop = start + 3 + 3            # the hlt after the stub's mov and call
    machine.emu_start(start, stop, count=steps)
    if machine.reg_read(UC_X86_REG_IP) != stop:
        raise RuntimeError(f'the 8086 run stopped at {machine.reg_read(UC_X86_REG_IP):#x}, not at the end')
    return bytearray(machine.mem_read(0, 0x10000))
