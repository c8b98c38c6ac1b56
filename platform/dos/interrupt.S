# interrupt.S: the software interrupt with a register block, and the entry of the critical-error
# handler. C++ calls these with 32-bit return addresses (calll), arguments on the stack.
        .code16
        .text

# void platform_interrupt(uint32_t vector, Registers* r)
# Loads AX BX CX DX SI DI DS ES from *r, raises INT vector, stores the registers and the carry and
# zero flags back into *r. SS:SP is kept in code-segment words across the INT, because DOS 2 loses
# every register but CS:IP across EXEC. Preserves EBX ESI EDI EBP DS ES, as C++ expects.
        .globl  platform_interrupt
platform_interrupt:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movb    8(%ebp), %al
        movb    %al, %cs:int_number     # patch the INT's operand, then flush the prefetch queue
        jmp     1f
1:      movw    12(%ebp), %bx
        movw    %bx, %cs:block
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        movw    14(%bx), %es
        movw    0(%bx), %ax
        pushw   12(%bx)
        movw    2(%bx), %bx
        popw    %ds
        movw    %ss, %cs:saved_ss
        movw    %sp, %cs:saved_sp
        .byte   0xCD                    # INT imm8
int_number:
        .byte   0
        cli
        movw    %cs:saved_ss, %ss
        movzwl  %cs:saved_sp, %esp
        sti
        pushf
        pushw   %ds
        pushw   %bx
        pushw   %cs
        popw    %ds
        movw    %cs:block, %bx
        movw    %ax, 0(%bx)
        popw    2(%bx)
        popw    12(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 14(%bx)
        popw    %ax
        movb    %al, %cl
        andb    $1, %cl
        movb    %cl, 16(%bx)            # carry: flag bit 0
        shrb    $6, %al
        andb    $1, %al
        movb    %al, 17(%bx)            # zero: flag bit 6
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

saved_ss:   .word 0
saved_sp:   .word 0
block:      .word 0

# Entered by DOS through INT 24h, on DOS's stack. Calls CriticalErrorHandler(DI) with DS = ES =
# the program's segment, keeps every register but AL, and answers AL = 0: ignore the error.
        .globl  critical_error_entry
critical_error_entry:
        pushw   %ds
        pushw   %es
        pushal
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movzwl  %sp, %esp
        movzwl  %di, %edi
        cld                             # C++ expects it clear; DOS may raise INT 24h with it set
        pushl   %edi
        calll   CriticalErrorHandler
        addl    $4, %esp
        popal
        popw    %es
        popw    %ds
        movb    $0, %al
        iret
