; fakearc.asm: a stand-in for a distributor's executable archive. The files it carries follow its
; code: for each one the name (ASCIIZ), a 16-bit length and the bytes; a zero byte ends the list.
; It writes every file into the current directory, prints each name, and ends with exit code 0, or
; 1 when a file could not be written.
        cpu     8086
        org     100h

        mov     si, payload
        xor     bp, bp                  ; exit code
.file:  cmp     byte [si], 0
        je      .end
        mov     dx, si                  ; name
.skip:  lodsb
        test    al, al
        jnz     .skip
        push    dx
        mov     cx, si
        sub     cx, dx
        dec     cx
        mov     bx, 1                   ; show the name
        mov     ah, 40h
        int     21h
        mov     dx, lineEnd
        mov     cx, 2
        mov     ah, 40h
        int     21h
        pop     dx
        lodsw
        mov     di, ax                  ; length
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      .failed
        mov     bx, ax
        mov     dx, si
        mov     cx, di
        mov     ah, 40h
        int     21h
        jc      .short
        cmp     ax, di
        je      .close
.short: mov     bp, 1
.close: mov     ah, 3Eh
        int     21h
        jmp     .next
.failed:
        mov     bp, 1
.next:  add     si, di
        jmp     .file
.end:   mov     ax, bp
        mov     ah, 4Ch
        int     21h

lineEnd db      13, 10
payload:
