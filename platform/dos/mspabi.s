# mspabi.s: the helper routines the translated code calls (the compiler's multiply, divide and shift
# helpers, the status-word reads) and the memory block of the registers it keeps in memory.
# Each keeps the convention of registers.inc: arguments and results in AX, DX, CX and the r15 word;
# it may change AX, BX, CX, DX, BP and every flag unless it says otherwise.
        .code16
        .arch   i8086
        .include "registers.inc"

        .section .bss.registers, "aw", @nobits
        .globl  RegisterBlock
RegisterBlock:
        .skip   REGISTER_BLOCK_BYTES

        .section .text.mspabi, "ax", @progbits

# __status_c, __status_nc, __status_nz: BX = the MSP430 status word (C bit 0, Z bit 1, N bit 2,
# V bit 8) for the flags of the last translated instruction, whose carry is CF (_c), the inverse
# of CF as after sub and cmp (_nc), or the inverse of ZF as after and, bit and xor (_nz).
# Keeps every register but BX, and the flags.
        .globl  __status_c, __status_nc, __status_nz
__status_nc:
        pushf
        pushf
        popw    %bx
        xorb    $1, %bl                 # the borrow, turned into MSP430's carry
        jmp     1f
__status_nz:
        pushf
        pushf
        popw    %bx
        andb    $0xFE, %bl              # C = not Z
        testb   $0x40, %bl
        jnz     1f
        incw    %bx
        jmp     1f
__status_c:
        pushf
        pushf
        popw    %bx
1:      pushw   %ax                     # BX: CF bit 0, ZF bit 6, SF bit 7, OF bit 11
        pushw   %cx
        movb    %bl, %al
        andw    $0x0801, %bx            # V and C stay
        movb    $3, %cl
        shrb    %cl, %bh                # V to bit 8
        andb    $0xC0, %al
        movb    $5, %cl
        shrb    %cl, %al                # Z to bit 1, N to bit 2
        orb     %al, %bl
        popw    %cx
        popw    %ax
        popf
        ret

# __mspabi_mpyi: AX = AX * DX (16 bits).
        .globl  __mspabi_mpyi
__mspabi_mpyi:
        mulw    %dx
        ret

# __mspabi_mpyl: DX:AX = DX:AX * r15:CX (the low 32 bits).
        .globl  __mspabi_mpyl
__mspabi_mpyl:
        movw    %dx, %bx                # a's high word
        movw    %ax, %bp                # a's low word
        mulw    reg_r15                 # low(a) * high(b): its low word counts
        xchgw   %ax, %bx
        mulw    %cx                     # high(a) * low(b): its low word counts
        addw    %ax, %bx
        movw    %bp, %ax
        mulw    %cx                     # low(a) * low(b), whole
        addw    %bx, %dx
        ret

# __mspabi_divu: AX = AX / DX, unsigned (a divisor of 0 gives FFFFh, as __mspabi_divul does, where
# DIV would raise INT 0).
        .globl  __mspabi_divu
__mspabi_divu:
        movw    %dx, %bx
        movw    $0xFFFF, %dx
        testw   %bx, %bx
        jz      1f
        xorw    %dx, %dx
        divw    %bx
        ret
1:      movw    %dx, %ax
        ret

# __mspabi_divul: DX:AX = DX:AX / r15:CX, unsigned (a divisor of 0 gives FFFFFFFFh). Restoring
# division a bit at a time: the quotient's bits enter AX as the dividend leaves DX; the remainder
# grows in BX:BP. Before the last step it holds at most the dividend's leading 31 bits, so its
# doubling fits 32 bits. Keeps SI and DI.
        .globl  __mspabi_divul
__mspabi_divul:
        pushw   %si
        pushw   %di
        movw    reg_r15, %di            # the divisor in DI:CX
        xorw    %bx, %bx
        xorw    %bp, %bp
        movw    $32, %si
1:      shlw    %ax
        rclw    %dx
        rclw    %bp
        rclw    %bx
        cmpw    %di, %bx
        jb      3f
        ja      2f
        cmpw    %cx, %bp
        jb      3f
2:      subw    %cx, %bp
        sbbw    %di, %bx
        incw    %ax
3:      decw    %si
        jnz     1b
        popw    %di
        popw    %si
        ret

# __mspabi_slll, __mspabi_srll: DX:AX shifted left / right (logically) by CX, 0 to 31: each word
# by CL, with the bits that cross between the words moved by 16 - CL (never 16: 0 returns first).
        .globl  __mspabi_slll
__mspabi_slll:
        jcxz    2f
        cmpb    $16, %cl
        jb      1f
        movw    %ax, %dx
        xorw    %ax, %ax
        subb    $16, %cl
        shlw    %cl, %dx
        ret
1:      movw    %ax, %bx
        shlw    %cl, %dx
        shlw    %cl, %ax
        negb    %cl
        addb    $16, %cl
        shrw    %cl, %bx
        orw     %bx, %dx
2:      ret

        .globl  __mspabi_srll
__mspabi_srll:
        jcxz    2f
        cmpb    $16, %cl
        jb      1f
        movw    %dx, %ax
        xorw    %dx, %dx
        subb    $16, %cl
        shrw    %cl, %ax
        ret
1:      movw    %dx, %bx
        shrw    %cl, %ax
        shrw    %cl, %dx
        negb    %cl
        addb    $16, %cl
        shlw    %cl, %bx
        orw     %bx, %ax
2:      ret

# __save_r10_to_rK: a function's prologue pushes of SI (r10), DI (r9) and the registers kept in
# memory from r8 down to rK, as push r10 ... push rK would. Changes BX only.
        .macro  save_run last
        .section .text.save_r10_to_r\last, "ax", @progbits
        .globl  __save_r10_to_r\last
__save_r10_to_r\last:
        popw    %bx
        pushw   %si
        pushw   %di
        .irp    n, 8, 7, 6, 5, 4
        .if     \n >= \last
        pushw   reg_r\n
        .endif
        .endr
        jmp     *%bx
        .endm
        save_run 7
        save_run 6
        save_run 5
        save_run 4

# __restore_from_rK: a function's epilogue pops of rK up to r8, then DI and SI, and its ret; jumped to.
        .section .text.restore, "ax", @progbits
        .globl  __restore_from_r4, __restore_from_r5, __restore_from_r6, __restore_from_r7, __restore_from_r8
__restore_from_r4:
        popw    reg_r4
__restore_from_r5:
        popw    reg_r5
__restore_from_r6:
        popw    reg_r6
__restore_from_r7:
        popw    reg_r7
__restore_from_r8:
        popw    reg_r8
        popw    %di
        popw    %si
        ret
