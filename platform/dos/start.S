# start.S: where DOS enters the program. One segment holds code, data and stack (CS = DS = ES = SS).
# Expects DS = ES = the PSP segment, as DOS leaves them for an MZ program; never returns.
# Everything up to the 386 check is 8086 code: the compiled program uses 32-bit registers.
        .code16
        .section .start, "ax"
        .globl _start
_start:
        pushf                           # the flags as DOS left them, back after the test
        pushf                           # FLAGS bits 12 to 15 stick to 1 on an 8086 ...
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      4f
        orw     $0xF000, %cx            # ... and to 0 on a 286 in real mode
        pushw   %cx
        popf
        pushf
        popw    %ax
        testw   $0xF000, %ax
        jz      4f
        popf                            # a 386
        movw    %ds, %bx                # the PSP segment, for ProgramEntry
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cli                             # no interrupt may see half a stack
        movw    %ax, %ss
        movl    $__stack_top, %esp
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
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si  # constructors of program-wide objects
        jae     2f
        pushw   %si
        calll   *(%si)
        popw    %si
        addw    $4, %si
        jmp     1b
2:      movzwl  %bx, %ebx
        pushl   %ebx
        calll   ProgramEntry
3:      hlt
        jmp     3b
4:      pushw   %cs
        popw    %ds
        movw    $too_old, %dx           # DOS 09h prints up to the '$'; nothing has changed
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
too_old:
        .ascii  "This program needs an 80386 or later.\r\n$"
