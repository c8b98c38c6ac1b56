; memfree.asm: stands where an archive program would and prints the memory DOS gave it, from its
; PSP to the top of its block (the PSP word at offset 2), as 'MEMORY nnnnn PARAGRAPHS'.
        cpu     8086
        org     100h

        mov     ax, [2]                 ; the segment just past our block
        mov     bx, cs
        sub     ax, bx                  ; paragraphs from our PSP on
        mov     di, digits + 5
        mov     cx, 10
.digit: xor     dx, dx
        div     cx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    ax, ax
        jnz     .digit
.pad:   cmp     di, digits
        je      .show
        dec     di
        mov     byte [di], ' '
        jmp     .pad
.show:  mov     dx, line
        mov     cx, lineEnd - line
        mov     bx, 1
        mov     ah, 40h
        int     21h
        mov     ax, 4C00h
        int     21h

line:   db      "MEMORY "
digits: db      "00000 PARAGRAPHS", 13, 10
lineEnd:
