; selfdump.asm: the entry of the synthetic program test_unpack packs behind the unpacking stub, not
; a program of its own: it writes the image the stub restored (CS:0 on, as many bytes as its word at
; offset 2 says, which the test sets) into IMAGE.BIN in the current directory and ends with exit
; code 0, or 1 when DOS refuses.
        cpu     8086
        org     0

        jmp     short start
size:   dw      0

start:  push    cs
        pop     ds
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, name
        int     21h
        jc      failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, [size]
        xor     dx, dx
        int     21h
        jc      failed
        cmp     ax, cx
        jne     failed
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

name:   db      "IMAGE.BIN", 0
