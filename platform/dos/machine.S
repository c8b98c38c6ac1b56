# machine.S: the platform primitives that are machine instructions (platform/platform.h), as 8086
# code under the translated program's calling convention (registers.inc). A far access borrows ES,
# so that DS keeps the program's segment; ES is back before each returns.
        .code16
        .arch   i8086
        .include "registers.inc"

# uint8_t PeekByte(uint16_t segment AX, uint16_t offset DX)
        .section .text._Z8PeekBytett, "ax"
        .globl  _Z8PeekBytett
_Z8PeekBytett:
        pushw   %es
        movw    %ax, %es
        movw    %dx, %bx
        movb    %es:(%bx), %al
        movb    $0, %ah                 # a byte comes back widened, as the compiler expects
        popw    %es
        ret

# uint16_t PeekWord(uint16_t segment AX, uint16_t offset DX)
        .section .text._Z8PeekWordtt, "ax"
        .globl  _Z8PeekWordtt
_Z8PeekWordtt:
        pushw   %es
        movw    %ax, %es
        movw    %dx, %bx
        movw    %es:(%bx), %ax
        popw    %es
        ret

# void PokeByte(uint16_t segment AX, uint16_t offset DX, uint8_t value CX)
        .section .text._Z8PokeBytetth, "ax"
        .globl  _Z8PokeBytetth
_Z8PokeBytetth:
        pushw   %es
        movw    %ax, %es
        movw    %dx, %bx
        movb    %cl, %es:(%bx)
        popw    %es
        ret

# void PokeWord(uint16_t segment AX, uint16_t offset DX, uint16_t value CX)
        .section .text._Z8PokeWordttt, "ax"
        .globl  _Z8PokeWordttt
_Z8PokeWordttt:
        pushw   %es
        movw    %ax, %es
        movw    %dx, %bx
        movw    %cx, %es:(%bx)
        popw    %es
        ret

# void PokeCells(uint16_t segment AX, uint16_t offset DX, const uint8_t* bytes CX, uint16_t count
# r15, uint8_t high on the stack): DI wraps within ES, as the offsets must.
        .section .text._Z9PokeCellsttPKhth, "ax"
        .globl  _Z9PokeCellsttPKhth
_Z9PokeCellsttPKhth:
        pushw   %si
        pushw   %di
        pushw   %es
        movw    %sp, %bp
        movw    %cx, %si
        movw    reg_r15, %cx
        jcxz    2f
        movw    %ax, %es
        movw    %dx, %di
        movb    8(%bp), %ah             # above the return address and the three words kept
1:      lodsb
        stosw
        loop    1b
2:      popw    %es
        popw    %di
        popw    %si
        ret

# uint8_t PortIn(uint16_t port AX)
        .section .text._Z6PortInt, "ax"
        .globl  _Z6PortInt
_Z6PortInt:
        movw    %ax, %dx
        inb     %dx, %al
        movb    $0, %ah
        ret

        .section .text._Z17DisableInterruptsv, "ax"
        .globl  _Z17DisableInterruptsv
_Z17DisableInterruptsv:
        cli
        ret

        .section .text._Z16EnableInterruptsv, "ax"
        .globl  _Z16EnableInterruptsv
_Z16EnableInterruptsv:
        sti
        ret

# uint16_t DataSegment()
        .section .text._Z11DataSegmentv, "ax"
        .globl  _Z11DataSegmentv
_Z11DataSegmentv:
        movw    %ds, %ax
        ret
