# libc.S: the C library routines the compiler calls by itself in freestanding code, as 8086 code
# under the translated program's calling convention (registers.inc): arguments in AX, DX, CX, the
# result in AX. Strings move with ES = DS and DF clear, as the convention keeps them; whole words
# where they can, the odd byte last.
        .code16
        .arch   i8086

# void* memset(void* to AX, int value DX, size_t n CX)
        .section .text.memset, "ax"
        .globl  memset
memset:
        pushw   %di
        movw    %ax, %di
        movw    %ax, %bx
        movb    %dl, %al
        movb    %al, %ah
        shrw    $1, %cx
        rep stosw
        adcw    %cx, %cx                # CX is 0: the odd byte, from the carry of the shift
        rep stosb
        movw    %bx, %ax
        popw    %di
        ret

# void* memcpy(void* to AX, const void* from DX, size_t n CX)
        .section .text.memcpy, "ax"
        .globl  memcpy
memcpy:
        pushw   %si
        pushw   %di
        movw    %ax, %di
        movw    %dx, %si
        shrw    $1, %cx
        rep movsw
        adcw    %cx, %cx
        rep movsb
        popw    %di
        popw    %si
        ret

# void* memmove(void* to AX, const void* from DX, size_t n CX): forwards as memcpy unless `to` lies
# above `from`, where an overlap needs the move backwards from the last byte.
        .section .text.memmove, "ax"
        .globl  memmove
memmove:
        cmpw    %dx, %ax
        jbe     memcpy
        pushw   %si
        pushw   %di
        movw    %ax, %di
        movw    %dx, %si
        addw    %cx, %di
        decw    %di
        addw    %cx, %si
        decw    %si
        std
        rep movsb
        cld
        popw    %di
        popw    %si
        ret

# int memcmp(const void* a AX, const void* b DX, size_t n CX): below 0, 0 or above 0 as the first
# byte that differs is lower in a, absent, or higher in a.
        .section .text.memcmp, "ax"
        .globl  memcmp
memcmp:
        pushw   %si
        pushw   %di
        movw    %ax, %si
        movw    %dx, %di
        xorw    %ax, %ax                # sets ZF: n = 0 compares equal
        repe cmpsb
        je      1f
        sbbw    %ax, %ax                # -1 where a's byte is the lower, else 0 ...
        orb     $1, %al                 # ... then -1 or 1
1:      popw    %di
        popw    %si
        ret
