; eatmem.asm: stays resident over all the free memory but the kilobytes its command tail names
; ('EATMEM 60'), so that the programs run after it find about that much.
        cpu     8086
        org     100h

        mov     si, 81h
        xor     bx, bx                  ; the kilobytes
.skip:  lodsb
        cmp     al, ' '
        je      .skip
.digit: sub     al, '0'
        jb      .parsed
        cmp     al, 9
        ja      .parsed
        mov     cl, al
        mov     ax, 10
        mul     bx
        xor     ch, ch
        add     ax, cx
        mov     bx, ax
        lodsb
        jmp     .digit
.parsed:
        mov     cl, 6
        shl     bx, cl                  ; in paragraphs
        mov     es, [2Ch]               ; the environment goes back first
        mov     ah, 49h
        int     21h
        mov     dx, [2]                 ; the segment just past our block
        mov     ax, cs
        sub     dx, ax
        dec     dx                      ; less the header of the block behind ours
        sub     dx, bx                  ; keep all but the wanted paragraphs
        jb      .least
        cmp     dx, minimum
        jae     .stay
.least: mov     dx, minimum
.stay:  mov     ax, 3100h
        int     21h

minimum equ     (end - $$ + 100h + 15) / 16
end:
