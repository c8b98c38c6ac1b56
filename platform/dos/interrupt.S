# interrupt.S: the software interrupt with a register block, and the entry of the critical-error
# handler. 8086 code under the translated program's calling convention (registers.inc).
        .code16
        .arch   i8086
        .include "registers.inc"
        .include "interrupt_registers.inc"

# void platform_interrupt(uint8_t vector, Registers* r): vector in AL, r in DX.
# Loads AX BX CX DX SI DI DS ES from *r, raises INT vector, stores the registers and the carry and
# zero flags back into *r. SS:SP is kept in code-segment words across the INT, because DOS 2 loses
# every register but CS:IP across EXEC. Keeps SI DI DS ES, as the calling convention asks; DOS
# writes nothing of the program's but the buffers it is given, so the register words stay whole.
# The fields' offsets are interrupt_registers.inc's.
        .section .text.platform_interrupt, "ax"
        .globl  platform_interrupt
platform_interrupt:
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        movb    %al, %cs:int_number     # patch the INT's operand, then flush the prefetch queue
        jmp     1f
1:      movw    %dx, %bx
        movw    %bx, %cs:block
        movw    REGISTERS_CX(%bx), %cx
        movw    REGISTERS_DX(%bx), %dx
        movw    REGISTERS_SI(%bx), %si
        movw    REGISTERS_DI(%bx), %di
        movw    REGISTERS_ES(%bx), %es
        movw    REGISTERS_AX(%bx), %ax
        pushw   REGISTERS_DS(%bx)
        movw    REGISTERS_BX(%bx), %bx
        popw    %ds
        movw    %ss, %cs:saved_ss
        movw    %sp, %cs:saved_sp
        .byte   0xCD                    # INT imm8
int_number:
        .byte   0
        cli
        movw    %cs:saved_ss, %ss
        movw    %cs:saved_sp, %sp
        sti
        pushf
        pushw   %ds
        pushw   %bx
        pushw   %cs
        popw    %ds
        movw    %cs:block, %bx
        movw    %ax, REGISTERS_AX(%bx)
        popw    REGISTERS_BX(%bx)
        popw    REGISTERS_DS(%bx)
        movw    %cx, REGISTERS_CX(%bx)
        movw    %dx, REGISTERS_DX(%bx)
        movw    %si, REGISTERS_SI(%bx)
        movw    %di, REGISTERS_DI(%bx)
        movw    %es, REGISTERS_ES(%bx)
        popw    %ax
        movb    %al, %ah
        andb    $1, %al
        movb    %al, REGISTERS_CARRY(%bx) # carry: flag bit 0
        movb    $6, %cl
        shrb    %cl, %ah
        andb    $1, %ah
        movb    %ah, REGISTERS_ZERO(%bx)  # zero: flag bit 6
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        ret

saved_ss:   .word 0
saved_sp:   .word 0
block:      .word 0

# Entered by DOS through INT 24h, on DOS's stack (SS is DOS's: the handler takes the address of no
# local). It runs translated code between two translated instructions of the DOS call's caller, so
# it keeps the register words and every 8086 register but AL whole around CriticalErrorHandler(DI),
# which it calls with DS = ES = the program's segment and DF clear; it answers AL = 0: ignore the
# error.
        .section .text.critical_error_entry, "ax"
        .globl  critical_error_entry
critical_error_entry:
        pushw   %ds
        pushw   %es
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %si
        pushw   %di
        pushw   %bp
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld                             # the convention wants it clear; DOS may raise INT 24h with it set
        movw    $RegisterBlock, %si
        movw    $REGISTER_BLOCK_WORDS, %cx
1:      lodsw
        pushw   %ax
        loop    1b
        movw    %di, %ax
        call    CriticalErrorHandler
        movw    $RegisterBlock + REGISTER_BLOCK_BYTES, %di
        movw    $REGISTER_BLOCK_WORDS, %cx
2:      decw    %di
        decw    %di
        popw    (%di)
        loop    2b
        popw    %bp
        popw    %di
        popw    %si
        popw    %dx
        popw    %cx
        popw    %bx
        popw    %ax
        popw    %es
        popw    %ds
        movb    $0, %al
        iret
