; dump.asm: writes what a run left behind to the file named in its command tail, for qxconf's
; try-out and the DOSBox tests to read: the last exit code, the current drive and directory, the
; BIOS data area (cursor, video mode, rows, the keyboard ring with its head and tail), the text video
; memory (50 rows of character and attribute) and the adapter's 8x16 font. It reads everything
; directly, so it consumes no key and moves no cursor. When the key feeder is resident and has taken a snapshot,
; the snapshot follows: its BIOS data area and video memory, in the same layout. The file's layout
; is dump_layout.inc; the checks at the end fail the assembly where this program departs from it.
        cpu     8086
        org     100h
%include "tail_name.inc"
%include "dump_layout.inc"

        mov     ah, 4Dh                 ; first, before anything else can change it
        int     21h
        mov     [exitWord], ax
        mov     ah, 19h
        int     21h
        mov     [drive], al
        mov     ah, 47h
        xor     dl, dl
        mov     si, directory
        int     21h
        mov     ax, 40h
        mov     es, ax
        cmp     byte [es:49h], 7        ; monochrome text mode lives at B000h
        jne     .colour
        mov     word [videoSegment], 0B000h
.colour:
        mov     ax, 1130h               ; the 8x16 character generator
        mov     bh, 06h
        push    bp
        int     10h
        mov     [fontOffset], bp
        mov     [fontSegment], es
        pop     bp

        TAIL_NAME                       ; the command tail names the output file
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      failed
        mov     bx, ax

        mov     dx, exitWord
        mov     cx, headerEnd - exitWord
        call    write
        push    ds
        mov     ax, 40h
        mov     ds, ax
        xor     dx, dx
        mov     cx, BiosBytes
        call    write
        pop     ds
        push    ds
        mov     ds, [videoSegment]
        xor     dx, dx
        mov     cx, VideoBytes
        call    write
        pop     ds
        push    ds
        mov     dx, [fontOffset]
        mov     ds, [fontSegment]
        mov     cx, FontBytes
        call    write
        pop     ds

        push    bx                      ; the feeder, if resident, owns the INT 16h vector
        mov     ax, 3516h
        int     21h
        pop     bx
        cmp     word [es:103h], 'QX'
        jne     .close
        cmp     word [es:105h], 'KF'
        jne     .close
        cmp     byte [es:107h], 0
        je      .close
        push    ds
        push    es
        pop     ds
        mov     dx, 108h
        mov     cx, BiosBytes + VideoBytes
        call    write
        pop     ds

.close: mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

write:  mov     ah, 40h
        int     21h
        jc      failed
        cmp     ax, cx
        jne     failed
        ret

failed: push    cs
        pop     ds
        mov     dx, message
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

message db      'DUMP: cannot write the dump file', 13, 10, '$'
fontOffset      dw      0
fontSegment     dw      0

exitWord        dw      0
drive           db      0
                db      0
videoSegment    dw      0B800h
directory       times DirectoryBytes db 0
headerEnd:

; SAME a, b: fails the assembly unless a equals b (a TIMES count below zero is an error).
%macro SAME 2
        times   (%1) - (%2) db 0
        times   (%2) - (%1) db 0
%endmacro
        SAME    drive - exitWord, DumpDrive
        SAME    videoSegment - exitWord, DumpVideoSegment
        SAME    directory - exitWord, DumpDirectory
        SAME    headerEnd - exitWord, DumpBios
        SAME    DumpBios + BiosBytes, DumpVideo     ; the parts follow one another, as written
        SAME    DumpVideo + VideoBytes, DumpFont
        SAME    DumpFont + FontBytes, DumpSnapshot
