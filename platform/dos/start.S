# start.S: where DOS enters the program. One segment holds code, data and stack (CS = DS = ES = SS).
# Expects DS = ES = the PSP segment, as DOS leaves them for an MZ program; never returns.
        .code16
        .section .start, "ax"
        .globl _start
_start:
        movw    %ds, %bx                # the PSP segment, for ProgramEntry
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cli                             # no interrupt may see half a stack
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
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
