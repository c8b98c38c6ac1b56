# libc.s: memset and memcpy for the translator's inflater test, under registers.inc's convention.
        .code16
        .arch   i8086
        .text

# void* memset(void* to = AX, int value = DX, size_t count = CX)
        .globl  memset
memset:
        pushw   %di
        movw    %ax, %di
        movw    %ax, %bx
        movb    %dl, %al
        rep stosb
        movw    %bx, %ax
        popw    %di
        ret

# void* memcpy(void* to = AX, const void* from = DX, size_t count = CX)
        .globl  memcpy
memcpy:
        pushw   %si
        pushw   %di
        movw    %ax, %di
        movw    %dx, %si
        rep movsb
        popw    %di
        popw    %si
        ret
