; stray.asm: sends the next program that asks DOS for a line (INT 21h 0Ah) to the offset the
; command tail gives, in that program's code segment and with interrupts on, as a stray call into
; code it has freed would go; then copies the screen (80 x 25 cells of B800h, 4000 bytes) into the
; file the tail names at every line feed the BIOS teletype shows, so that the test reads what the
; program put on the screen though the machine stops after. Stays resident.
; Command tail: the file, then the offset in hexadecimal, e.g. "D:\SCREEN.DAT 369D".
        cpu     8086
        org     100h
%include "tail_name.inc"
%include "resident.inc"

ScreenBytes     equ     4000

        jmp     start

old21:  dd      0
old10:  dd      0
target: dw      0
sent:   db      0
file:   times 64 db 0

dos:    cmp     ah, 0Ah
        jne     .chain
        cmp     byte [cs:sent], 0
        jne     .chain
        mov     byte [cs:sent], 1
        push    bp
        mov     bp, sp
        push    ax
        mov     ax, [cs:target]
        mov     [bp+2], ax              ; the return offset: the target, in the caller's segment
        or      word [bp+6], 200h       ; interrupts on
        pop     ax
        pop     bp
        iret
.chain: jmp     far [cs:old21]

video:  pushf
        call    far [cs:old10]
        cmp     byte [cs:sent], 0
        je      .done
        cmp     ah, 0Eh
        jne     .done
        cmp     al, 0Ah
        jne     .done
        push    ax
        push    bx
        push    cx
        push    dx
        push    ds
        push    cs
        pop     ds
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, file
        int     21h
        jc      .out
        mov     bx, ax
        mov     ax, 0B800h
        mov     ds, ax
        mov     ah, 40h
        mov     cx, ScreenBytes
        xor     dx, dx
        int     21h
        mov     ah, 3Eh
        int     21h
.out:   pop     ds
        pop     dx
        pop     cx
        pop     bx
        pop     ax
.done:  iret

start:  TAIL_NAME
        push    si
        mov     si, dx                  ; the name, into the resident part
        mov     di, file
        mov     cx, 63
.copy:  lodsb
        stosb
        test    al, al
        loopnz  .copy
        pop     si
        xor     bx, bx
.digit: lodsb                           ; the offset: hexadecimal digits behind the name
        cmp     al, ' '
        je      .digit
        or      al, 20h                 ; letters to lower case; digits stay
        sub     al, '0'
        cmp     al, 9
        jbe     .add
        sub     al, 'a' - '0' - 10
        cmp     al, 15
        ja      .parsed
.add:   mov     cl, 4
        shl     bx, cl
        or      bl, al
        jmp     .digit
.parsed:
        mov     [target], bx
        HOOK    21h, old21, dos
        HOOK    10h, old10, video
        mov     dx, start
        STAY_RESIDENT
