# crc32.s: UpdateCrc for the 8086, a byte-wise table step in six and a half instructions a byte,
# in place of extractor/crc32.cpp's C++, whose 32-bit shifts by eight the 16-bit machine spells out.
#
# uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, uint16_t count), as registers.inc calls it:
# crc in DX:AX, bytes in CX, count in the r15 word; the result in DX:AX. One segment: the bytes
# are at DS:CX, DF clear. Changes AX, BX, CX, DX and the flags; keeps SI (saved), DI, BP, the
# register block, SP, DS, ES and SS.
#
# The table is the reflected polynomial EDB88320h's, as the C++ builds it, made here by the
# assembler and kept as four byte planes (CrcPlane0 the entries' low bytes ... CrcPlane3 their high
# bytes): indexed by BX with BH zero, a step needs neither a shift of the index nor a 32-bit shift.
        .code16
        .arch   i8086
        .include "registers.inc"

        .set    CRC_POLYNOMIAL, 0xEDB88320

# The table's entry for `n`: eight steps of the bit-wise CRC, in the assembler's wide arithmetic.
        .macro  crc_entry n, plane
        .set    crc_value, \n
        .rept   8
        .set    crc_value, ((crc_value >> 1) & 0x7FFFFFFF) ^ (CRC_POLYNOMIAL & -(crc_value & 1))
        .endr
        .byte   (crc_value >> (8 * \plane)) & 0xFF
        .endm

        .macro  crc_plane plane
        .set    crc_n, 0
        .rept   256
        crc_entry crc_n, \plane
        .set    crc_n, crc_n + 1
        .endr
        .endm

        .section .rodata.crc32, "a", @progbits
CrcPlane0:
        crc_plane 0
CrcPlane1:
        crc_plane 1
CrcPlane2:
        crc_plane 2
CrcPlane3:
        crc_plane 3

        .section .text.crc32, "ax", @progbits
        .globl  _Z9UpdateCrcmPKht
_Z9UpdateCrcmPKht:
        notw    %ax
        notw    %dx
        pushw   %si
        movw    %cx, %si                # the bytes
        movw    reg_r15, %cx            # their count
        xorw    %bx, %bx                # BH stays zero: BX is a plane's index
        pushw   %cx
        shrw    %cx
        shrw    %cx                     # rounds of four bytes
        jcxz    3f
# A round: four steps, crc = table[(crc ^ byte) & FFh] ^ crc >> 8 each. The CRC's low byte gives
# the index and takes the table's high byte; the other three meet their planes where they are, so
# that the CRC's bytes move round AL, AH, DL, DH in place of moving down a register.
1:      movb    (%si), %bl
        xorb    %al, %bl
        xorb    CrcPlane0(%bx), %ah
        xorb    CrcPlane1(%bx), %dl
        xorb    CrcPlane2(%bx), %dh
        movb    CrcPlane3(%bx), %al     # the CRC's bytes, low first: AH DL DH AL
        movb    1(%si), %bl
        xorb    %ah, %bl
        xorb    CrcPlane0(%bx), %dl
        xorb    CrcPlane1(%bx), %dh
        xorb    CrcPlane2(%bx), %al
        movb    CrcPlane3(%bx), %ah     # DL DH AL AH
        movb    2(%si), %bl
        xorb    %dl, %bl
        xorb    CrcPlane0(%bx), %dh
        xorb    CrcPlane1(%bx), %al
        xorb    CrcPlane2(%bx), %ah
        movb    CrcPlane3(%bx), %dl     # DH AL AH DL
        movb    3(%si), %bl
        xorb    %dh, %bl
        xorb    CrcPlane0(%bx), %al
        xorb    CrcPlane1(%bx), %ah
        xorb    CrcPlane2(%bx), %dl
        movb    CrcPlane3(%bx), %dh     # AL AH DL DH again
        addw    $4, %si
        loop    1b
3:      popw    %cx
        andw    $3, %cx                 # the bytes after the rounds, one step each
        jz      2f
4:      movb    (%si), %bl
        incw    %si
        xorb    %al, %bl
        movb    %ah, %al
        xorb    CrcPlane0(%bx), %al
        movb    %dl, %ah
        xorb    CrcPlane1(%bx), %ah
        movb    %dh, %dl
        xorb    CrcPlane2(%bx), %dl
        movb    CrcPlane3(%bx), %dh
        loop    4b
2:      popw    %si
        notw    %ax
        notw    %dx
        ret
