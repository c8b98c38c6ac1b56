; clock.asm: the emulated time of one run of programs, for tools/figures.sh. The first CLOCK <file>
; stays resident (INT 21h and INT 16h hooked) and sets the timer chip's channel 0 to count down
; once a tick (mode 2, the same rate), so that the tick count and the counter together tell the
; time in 1/1193182 s. From the moment a CLOCK ends, it records four times: that end, the run's
; first DOS call (the shell's call that starts the program aside), its first request for a key, and
; the end of the program that made the first call (its children ended before it). A later CLOCK <file> writes them to the file (four times of six
; bytes: the tick count, a dword, then the counter, a word); a time not seen is the writer's start.
; Its own end starts the next run's times.
        cpu     8086
        org     100h
%include "tail_name.inc"
%include "resident.inc"

BiosSegment     equ     40h
TickCount       equ     6Ch
PitControl      equ     43h
PitCounter0     equ     40h
PicCommand      equ     20h
ReadRequests    equ     0Ah             ; PIC OCW3: the next read gives the request register
LatchCounter0   equ     00h
RateGenerator0  equ     34h             ; channel 0, low then high byte, mode 2
TimeSize        equ     6
TimeCount       equ     4
Arming          equ     0               ; states: waiting for a CLOCK to end ...
Armed           equ     1               ; ... for the run's first DOS call ...
Running         equ     2               ; ... for the end of its first program ...
Done            equ     3

start:  jmp     near install            ; three bytes: the signature stands at 103h

signature       db      'QXCK'
state           db      Arming
depth           db      0               ; programs the run's first program has started, still running
seen            db      0               ; a bit for each time recorded
stamps          times TimeCount * TimeSize db 0
old16           dd      0
old21           dd      0

; Records the time now as time number BX (0..3) unless it is recorded already.
record: push    ax
        push    cx
        push    di
        mov     al, 1
        mov     cl, bl
        shl     al, cl
        test    [cs:seen], al
        jnz     .done
        or      [cs:seen], al
        mov     al, TimeSize
        mul     bl
        mov     di, ax
        add     di, stamps
        push    es
        push    cs
        pop     es
        call    now
        pop     es
.done:  pop     di
        pop     cx
        pop     ax
        ret

; Writes the time now at ES:DI (six bytes); changes AX and CX.
now:    push    ds
        push    dx
        mov     ax, BiosSegment
        mov     ds, ax
        pushf
        cli
        mov     al, LatchCounter0
        out     PitControl, al
        in      al, PitCounter0
        mov     cl, al
        in      al, PitCounter0
        mov     ch, al
        mov     ax, [TickCount]
        mov     dx, [TickCount + 2]
        push    ax
        mov     al, ReadRequests
        out     PicCommand, al
        in      al, PicCommand
        test    al, 1                   ; a tick waits: a counter that has just started again counts for it
        pop     ax
        jz      .store
        test    ch, ch
        jns     .store
        add     ax, 1
        adc     dx, 0
.store: popf
        cld
        stosw
        mov     ax, dx
        stosw
        mov     ax, cx
        stosw
        pop     dx
        pop     ds
        ret

int16:  cmp     byte [cs:state], Running
        jne     .chain
        cmp     ah, 00h
        je      .key
        cmp     ah, 01h
        je      .key
        cmp     ah, 10h
        je      .key
        cmp     ah, 11h
        jne     .chain
.key:   push    bx
        mov     bx, 2
        call    record
        pop     bx
.chain: jmp     far [cs:old16]

; The DOS console input functions, each a request for a key.
keyFunctions    db      01h, 06h, 07h, 08h, 0Ah, 0Bh, 0Ch
KeyFunctionCount equ    $ - keyFunctions

int21:  push    bx
        cmp     byte [cs:state], Arming
        je      .arming
        cmp     byte [cs:state], Armed
        je      .first
        cmp     byte [cs:state], Running
        jne     .chain
.running:
        cmp     ah, 4Bh
        je      .exec
        cmp     ah, 4Ch
        je      .end
        cmp     ah, 31h
        je      .end
        push    cx
        push    di
        push    es
        push    cs
        pop     es
        mov     di, keyFunctions
        mov     cx, KeyFunctionCount
        mov     bl, al
        mov     al, ah
        cld
        repne scasb
        mov     al, bl
        pop     es
        pop     di
        pop     cx
        jne     .chain
        mov     bx, 2
        call    record
        jmp     .chain
.exec:  test    al, al
        jnz     .chain
        inc     byte [cs:depth]
        jmp     .chain
.end:   cmp     byte [cs:depth], 0
        je      .last
        dec     byte [cs:depth]
        jmp     .chain
.last:  mov     bx, 3
        call    record
        mov     byte [cs:state], Done
        jmp     .chain
.first: cmp     ah, 4Bh             ; the shell starting the run's program
        je      .chain
        mov     bx, 1
        call    record
        mov     byte [cs:state], Running
        mov     byte [cs:depth], 0
        jmp     .running
.arming:
        cmp     ah, 4Ch
        je      .armed
        cmp     ah, 31h
        jne     .chain
.armed: mov     byte [cs:seen], 0
        xor     bx, bx
        call    record
        mov     byte [cs:state], Armed
.chain: pop     bx
        jmp     far [cs:old21]

resident_end:

; ---- not resident ------------------------------------------------------------------------------
install:
        TAIL_NAME
        mov     [name], dx
        mov     ax, 3521h
        int     21h
        cmp     word [es:103h], 'QX'
        jne     .new
        cmp     word [es:105h], 'CK'
        je      report
.new:   cli
        mov     al, RateGenerator0
        out     PitControl, al
        xor     al, al
        out     PitCounter0, al
        out     PitCounter0, al
        sti
        HOOK    16h, old16, int16
        HOOK    21h, old21, int21
        mov     dx, resident_end
        STAY_RESIDENT

; ES: the resident copy. Its times not seen become the time now; then they go to the file.
report: push    es
        push    ds
        pop     es
        mov     di, writerStart
        call    now
        pop     es
        xor     bx, bx
.fill:  mov     al, 1
        mov     cl, bl
        shl     al, cl
        test    [es:seen], al
        jnz     .next
        mov     al, TimeSize
        mul     bl
        mov     di, ax
        add     di, stamps
        mov     si, writerStart
        mov     cx, TimeSize
        cld
        rep movsb
.next:  inc     bx
        cmp     bx, TimeCount
        jb      .fill
        mov     byte [es:state], Arming
        push    es
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [name]
        int     21h
        pop     ds
        jc      .failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, TimeCount * TimeSize
        mov     dx, stamps
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
.failed:
        mov     ax, 4C01h
        int     21h

name            dw      0
writerStart     times TimeSize db 0
