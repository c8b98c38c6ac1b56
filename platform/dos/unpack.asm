; unpack.asm: where DOS enters a packed program: restores the linked image in memory, puts the
; configuration block at its link address and jumps to the image's own entry.
; The packed module is this stub, then the stream (tools/dos_pack/lz_stream.h), cut in two by the
; configuration block, which sits in the stream where the file's last 2000 bytes begin so that
; setup finds it with few reads. DOS enters at `start` with CS = SS = the load segment (the stub
; is the module's first byte) and DS = ES = the PSP; the program is entered at its own entry with
; CS = the load segment and DS = ES = the PSP, as DOS leaves them for an MZ program.
; 8086 code, as the program it hands over to.
        cpu     8086
        org     0

FAR_DISTANCE    equ 1792            ; beyond it a match is of 3 bytes or more, as lz_stream.h has it

; Filled in by the packer (tools/dos_pack), in this order, behind the entry's offset.
        dw      start
copy_seg:       dw 0    ; paragraphs from the load segment to the copy, behind the whole image
head_bytes:     dw 0    ; this stub and the stream's part in front of the block
block_bytes:    dw 0    ; the configuration block
head_words:     dw 0    ; the same in words, the last one maybe half the block's first byte
tail_words:     dw 0    ; the stream's part behind the block in words, the last maybe half beyond it
block_to:       dw 0    ; the block's link address: the end of the unpacked image less the block
stream_at:      dw 0    ; the copied stream's offset in the load segment
entry:          dw 0    ; the program's entry

start:  cld
        push    cs                      ; the program's entry, for the last retf
        push    word [cs:entry]
        push    ds                      ; the PSP, for the program
        mov     ax, cs                  ; the load segment
        mov     ds, ax
        mov     es, ax
        mov     si, [head_bytes]        ; the block to its place, which lies behind the module
        mov     dx, si
        mov     di, [block_to]
        mov     cx, [block_bytes]
        rep     movsb
        mov     bp, si                  ; the tail's start
        add     ax, [copy_seg]          ; the copy lies behind the image: the output cannot reach it
        mov     es, ax
        xor     si, si                  ; the stub and the head, in words
        xor     di, di
        mov     cx, [head_words]
        rep     movsw
        mov     si, bp                  ; the tail, closing the block's gap
        mov     di, dx
        mov     cx, [tail_words]
        rep     movsw
        push    es
        mov     ax, unpack
        push    ax
        retf

; DS = ES = the load segment, DS:SI the stream, ES:DI the output, BX the last match's distance
; negated (the stream repeats none before its first match), AX the bits left of the last bit word
; above a marker bit. The bits and the counts are read in line: a call and its return would cost
; a third of a count's time.
%macro  bit 0                           ; CF = the stream's next bit
        add     ax, ax
        jnz     %%have
        lodsw                           ; the marker gone: the next bit word, the marker below it
        adc     ax, ax
%%have:
%endmacro

; To %1 on the stream's next bit if it is 0 (if_0) or 1 (if_1). A 0 shifted out leaves the marker
; in AX, so only a 1 asks whether it was the marker: a 0 costs a test less.
%macro  if_0 1
        add     ax, ax
        jnc     %1
        jnz     %%one
        lodsw
        adc     ax, ax
        jnc     %1
%%one:
%endmacro

%macro  if_1 1
        add     ax, ax
        jnc     %%zero
        jnz     %1
        lodsw
        adc     ax, ax
        jc      %1
%%zero:
%endmacro

; %1 = the Elias-gamma count next in the stream, its bits interleaved with 0s that continue it;
; %1 must hold 1 already.
%macro  count 1
        if_1    %%done
%%more: bit
        adc     %1, %1
        if_0    %%more
%%done:
%endmacro

unpack: push    ds
        pop     es
        mov     si, [stream_at]         ; read where the stub still lies unchanged
        xor     di, di
        mov     ax, 8000h               ; only the marker: the first bit reads a word
        jmp     matched                 ; CX = 0, as the last copy left it
highest: test   bl, bl                  ; the word 0 is the end; else a distance beyond 65,280
        jnz     length
        pop     ds                      ; DS = ES = the PSP, as DOS left them
        push    ds
        pop     es
        retf
new:    mov     bh, 1                   ; the distance negated: its high byte, negated, then its low byte
        count   bh                      ; a count of 256 leaves 0 in BH
        mov     bl, [si]
        inc     si
        neg     bh
        jz      highest                 ; a count of 256: the end, or all but never a distance
length: inc     cx                      ; CX = 0, as the last copy left it
        count   cx                      ; the length less 1, or less 2 beyond FAR_DISTANCE
        cmp     bx, -FAR_DISTANCE       ; CF: beyond it
        adc     cx, 1
copy:   push    si
        lea     si, [bx+di]
        rep     movsb
        pop     si
matched:                                ; CX = 0
        if_1    new
        inc     cx
        count   cx                      ; literals
        rep     movsb
        if_1    new
        inc     cx
        count   cx                      ; a match at the last distance
        jmp     copy
