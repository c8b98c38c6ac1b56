; setfloor.asm: the floor of a setup run, its DOS work without the installer around it: ten DOS
; line inputs, then INSTALL.COM of the current directory opened, one 2,000-byte read of its end and
; one 130-byte write of the first of those bytes back where they were, so the file stays as it was.
        cpu     8086
        org     100h

        mov     cx, 10
.line:  push    cx
        mov     dx, lineBuffer
        mov     ah, 0Ah
        int     21h
        pop     cx
        loop    .line

        mov     ax, 3D02h
        mov     dx, name
        int     21h
        jc      .end
        mov     bx, ax
        call    windowStart
        mov     ah, 3Fh
        mov     cx, 2000
        mov     dx, window
        int     21h
        call    windowStart
        mov     ah, 40h
        mov     cx, 130
        mov     dx, window
        int     21h
        mov     ah, 3Eh
        int     21h
.end:   mov     ax, 4C00h
        int     21h

windowStart:                            ; seek to 2,000 bytes before the end of file BX
        mov     ax, 4202h
        mov     cx, -1
        mov     dx, -2000
        int     21h
        ret

name:       db  "INSTALL.COM", 0
lineBuffer: db  128, 0
            times 128 db 0
window:                                 ; 2,000 bytes behind the image, in the program's segment
