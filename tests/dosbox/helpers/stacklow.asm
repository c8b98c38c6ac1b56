; stacklow.asm: how deep the stack of the program that ran last went, read from the memory it left:
; our programs' start-up writes "QXST", the stack's size (a word) and then A5h bytes up to the
; stack pointer at the stack's floor, a paragraph boundary. The first such floor in conventional
; memory is reported into the file the command tail names: the size, then the count of A5h bytes
; still standing above the tag (two words); an empty file when no floor is found. It must run
; before any other program reuses the memory the last one gave back.
        cpu     8086
        org     100h
%include "tail_name.inc"

        TAIL_NAME
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      failed
        mov     bx, ax

        xor     dx, dx                  ; DX: the paragraph under test
        cld
.next:  mov     es, dx
        cmp     word [es:0], 'QX'
        jne     .on
        cmp     word [es:2], 'ST'
        jne     .on
        mov     cx, [es:4]              ; the size, with the six bytes of the tag in it
        cmp     cx, 6
        jbe     .on
        cmp     cx, 8000h
        ja      .on
        mov     [size], cx
        sub     cx, 6
        mov     di, 6
        mov     al, 0A5h
        repe scasb                      ; stops on the first byte the stack reached
        jne     .counted
        inc     di                      ; every byte still stands
.counted:
        sub     di, 7
        mov     [untouched], di
        push    ds
        pop     es
        mov     ah, 40h
        mov     cx, 4
        mov     dx, size
        int     21h
        jmp     close
.on:    inc     dx
        cmp     dx, 0A000h
        jb      .next

close:  mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

size:       dw  0
untouched:  dw  0
