# start.S: where DOS enters the program. One segment holds code, data and stack (CS = DS = ES = SS).
# Expects DS = ES = the PSP segment, as DOS leaves them for an MZ program; never returns.
# 8086 code, as all of the program is: it runs on any PC.
        .code16
        .arch   i8086
        .section .start, "ax"
        .globl _start
_start:
        movw    %ds, %bx                # the PSP segment, for ProgramEntry
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cli                             # no interrupt may see half a stack
        movw    %ax, %ss
        movw    $__stack_top, %sp
        sti
        cld
        movw    $__stack_bottom, %di    # the stack's floor: "QXST", its size, then A5h up to SP,
        movw    $0x5851, %ax            # so that a test can read how deep the stack went
        stosw
        movw    $0x5453, %ax
        stosw
        movw    $__stack_top, %ax
        subw    $__stack_bottom, %ax
        stosw
        movw    %sp, %cx
        subw    %di, %cx
        shrw    $1, %cx
        movw    $0xA5A5, %ax
        rep stosw
        movw    $__bss_start, %di       # DOS does not clear memory behind the image
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        pushw   %bx                     # a call may change BX, never SI or the stack
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si  # constructors of program-wide objects
        jae     2f
        lodsw
        call    *%ax
        jmp     1b
2:      popw    %ax
        call    ProgramEntry
3:      hlt
        jmp     3b
