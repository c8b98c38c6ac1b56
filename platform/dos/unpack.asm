; unpack.asm: where DOS enters a packed program: restores the linked image in memory, puts the
; configuration block at its link address and jumps to the image's own entry.
; The packed module is this stub, then the stream (NRV2B, 8-bit bit buffer), cut in two by the
; configuration block, which sits in the stream where the file's last 2000 bytes begin so that
; setup finds it with few reads. DOS enters at `start` with CS = SS = the load segment (the stub
; is the module's first byte) and DS = ES = the PSP; the program is entered the same way, with
; CS = DS = ES's PSP as DOS leaves them for an MZ program.
; 8086 code: on an older processor the program itself says what it needs.
        cpu     8086
        org     0

; Filled in by the packer (tools/dos_pack), in this order, behind the entry's offset.
        dw      start
copy_seg:       dw 0    ; paragraphs from the load segment to the copy, behind the whole image
head_bytes:     dw 0    ; this stub and the stream's part in front of the block
block_bytes:    dw 0    ; the configuration block
tail_bytes:     dw 0    ; the stream's part behind the block
block_to:       dw 0    ; the block's link address: the end of the unpacked image less the block
stream_at:      dw 0    ; the copied stream's offset in the load segment
entry:          dw 0    ; the program's entry

start:  cld
        push    ds                      ; the PSP, for the program
        mov     ax, cs
        mov     bx, ax                  ; the load segment, to the end
        mov     ds, ax
        mov     es, ax
        mov     si, [head_bytes]        ; the block to its place, which lies behind the module
        mov     di, [block_to]
        mov     cx, [block_bytes]
        rep     movsb
        add     ax, [copy_seg]          ; the copy lies behind the image: the output cannot reach it
        mov     es, ax
        mov     di, [head_bytes]        ; the tail, closing the block's gap
        mov     cx, [tail_bytes]
        rep     movsb
        xor     si, si                  ; the stub and the head
        xor     di, di
        mov     cx, [head_bytes]
        rep     movsb
        push    es
        mov     ax, unpack
        push    ax
        retf

; DS = ES = the load segment, DS:SI the stream, ES:DI the output, DL the bit buffer (a 1 bit
; behind its last bit), BP the last match offset.
unpack: mov     ds, bx
        mov     es, bx
        mov     si, [cs:stream_at]
        xor     di, di
        mov     dl, 80h
        mov     bp, 1
        jmp     next                    ; the stream starts with a bit
literal:
        movsb
next:   call    getbit
        jc      literal
        mov     cx, 1                   ; the offset's high part, Elias-gamma coded
.offset:
        call    getbit
        adc     cx, cx
        jc      done                    ; past 16 bits: the stream's end mark
        call    getbit
        jnc     .offset
        sub     cx, 3
        jb      .length                 ; 2: the last offset again
        mov     ah, cl
        lodsb
        inc     ax
        mov     bp, ax
.length:
        xor     cx, cx
        call    getbit
        adc     cx, cx
        call    getbit
        adc     cx, cx
        jnz     .copy
        inc     cx                      ; lengths from 3 on, Elias-gamma coded
.long:  call    getbit
        adc     cx, cx
        call    getbit
        jnc     .long
        inc     cx
        inc     cx
.copy:  cmp     bp, 0D01h
        sbb     cx, -2                  ; one byte more, and one more still for a far match
        push    si
        mov     si, di
        sub     si, bp
        rep     movsb
        pop     si
        jmp     next

; The next bit of the stream in CF.
getbit: add     dl, dl
        jnz     .have
        mov     dl, [si]
        inc     si
        adc     dl, dl
.have:  ret

done:   pop     ds                      ; DS = ES = the PSP, as DOS left them
        push    ds
        pop     es
        push    bx
        push    word [cs:entry]
        retf
