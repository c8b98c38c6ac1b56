; cpukind.asm: tells the processor by the exit code: 0 an 8086 or 8088, 1 a 286, 2 a 386 or later.
; FLAGS bits 12 to 15 stick to 1 on an 8086 and to 0 on a 286 in real mode; a 386 takes them as set.
        cpu     8086
        org     100h

        pushf
        pop     ax
        and     ax, 0FFFh               ; clear bits 12 to 15 ...
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0F000h
        cmp     ax, 0F000h              ; ... which an 8086 sets again
        mov     al, 0
        je      done
        pushf
        pop     ax
        or      ax, 0F000h              ; set them ...
        push    ax
        popf
        pushf
        pop     ax
        test    ax, 0F000h              ; ... which a 286 clears again
        mov     al, 1
        jz      done
        mov     al, 2
done:   mov     ah, 4Ch
        int     21h
