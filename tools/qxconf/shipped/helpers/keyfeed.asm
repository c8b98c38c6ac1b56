; keyfeed.asm: a resident key feeder for qxconf's headless try-out and the DOSBox tests.
; Loaded as KEYFEED <script file>, it stays in memory and hands out the script's keystrokes one at
; a time, as a user would type them: a key is put into the BIOS type-ahead ring only when the ring
; is empty, at the moment a program asks for a key (INT 16h 00h/01h/10h/11h, INT 21h 06h with
; DL=FFh, INT 21h 0Bh). Keystrokes that a program itself placed in the ring are therefore read first.
;
; A read (INT 16h 00h/10h) waits for its key, so it gets one at once, and so does a poll made while
; a DOS console input function runs (01h, 07h, 08h, 0Ah, 3Fh: DOSBox-X's DOS polls before it reads).
; Any other poll gets one only once the ring has stood empty under polls for two timer ticks: a
; program that waits polls on and on, but a flush of the type-ahead ("read while a key is there",
; as DOSBox-X's shell makes after every command) polls once and would lose the key. Loaded as
; KEYFEED <script file> <digit>, the polls wait that many ticks instead (0 where no shell flushes:
; a waiting program then gets its key at its first poll, as from a user who typed ahead). A poll made
; while a DOS output function runs is DOS looking for Ctrl-C (DOSBox-X makes one on every console
; write), never a program asking: it counts for nothing.
;
; The script file holds 16-bit keystroke words (character in the low byte, scan code in the high
; byte). The word FFFFh is a pause, for a disk swap done by the test: at the first INT 21h poll that
; meets it the feeder creates A:\WAIT.FLG and hands out nothing more until the test has deleted that
; file. Pauses are honoured on INT 21h polls only, so DOS is never re-entered from INT 16h. The word
; FFFEh takes a snapshot: the BIOS data area and the text video memory, as much of each as DUMP
; writes (dump_layout.inc), are copied into the feeder's memory at that moment (no DOS call), where
; DUMP finds them through the INT 16h vector. From the word FFFDh on, each INT 21h poll writes the
; BIOS data area and the text video memory, as the snapshot holds them, to D:\SCREEN.DAT, at most
; once a second: a run that never ends still leaves the screen of its last wait for a key.
        cpu     8086
        org     100h
%include "tail_name.inc"
%include "resident.inc"
%include "dump_layout.inc"

MaxKeys         equ     1024
PauseWord       equ     0FFFFh
SnapshotWord    equ     0FFFEh
WatchWord       equ     0FFFDh
WatchTicks      equ     18              ; about a second between two screens written
BiosSegment     equ     40h
RingHead        equ     1Ah
RingTail        equ     1Ch
RingStart       equ     80h
RingEnd         equ     82h
TickCount       equ     6Ch
DefaultWaitTicks equ    2
MayPause        equ     1               ; feed's AL: a pause may be served here
IsPoll          equ     2               ; feed's AL: the caller does not wait for its key

start:  jmp     near install            ; three bytes: the signature stands at 103h

; At offset 103h, for DUMP: the signature, whether a snapshot was taken, and the snapshot itself.
signature       db      'QXKF'
snapshotTaken   db      0
snapshotBios    times BiosBytes db 0
snapshotVideo   times VideoBytes db 0

old16           dd      0
old21           dd      0
nextKey         dw      0               ; offset of the next script word
lastKey         dw      0               ; offset just past the last script word
flagCreated     db      0
inOutput        db      0               ; DOS output functions under way
inInput         db      0               ; DOS console input functions under way
waiting         db      0               ; polls have met the empty ring since the last key
waitStart       dw      0               ; the tick of the first of those polls
lastPoll        dw      0               ; the tick of the latest
waitTicks       dw      DefaultWaitTicks ; how long polls wait before a key is handed out
flagName        db      'A:\WAIT.FLG', 0
watching        db      0               ; the script's watch word has been met
watchedAt       dw      0               ; the tick of the screen last written
watchName       db      'D:\SCREEN.DAT', 0

; INT 16h: read and peek functions get a key first when the ring is empty; no pauses here.
int16:  push    ax
        cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
        cmp     ah, 01h
        je      .peek
        cmp     ah, 11h
        jne     .chain
.peek:  cmp     byte [cs:inOutput], 0
        jne     .chain
        cmp     byte [cs:inInput], 0
        jne     .read
        mov     al, IsPoll
        jmp     .feed
.read:  xor     al, al
.feed:  call    feed
.chain: pop     ax
        jmp     far [cs:old16]

; INT 21h: direct console input without waiting (06h, DL=FFh) and the input status (0Bh) read the
; BIOS ring themselves, so they are fed here as well. The output functions (02h, 06h with another
; DL, 09h, 40h) and the console input functions (01h, 07h, 08h, 0Ah, 3Fh) are counted while they
; run; DOS's carry goes back in the caller's flags.
%macro COUNTED_CALL 1
        inc     byte [cs:%1]
        pushf
        call    far [cs:old21]
        dec     byte [cs:%1]            ; keeps the carry
%endmacro

int21:  cmp     ah, 0Bh
        je      .poll
        cmp     ah, 06h
        jne     .other
        cmp     dl, 0FFh
        jne     .output
.poll:  push    ax
        call    watch                   ; DOS has not been entered yet
        mov     al, MayPause | IsPoll
        call    feed
        pop     ax
.chain: jmp     far [cs:old21]
.other: cmp     ah, 02h
        je      .output
        cmp     ah, 09h
        je      .output
        cmp     ah, 40h
        je      .output
        cmp     ah, 01h
        je      .input
        cmp     ah, 07h
        je      .input
        cmp     ah, 08h
        je      .input
        cmp     ah, 0Ah
        je      .input
        cmp     ah, 3Fh
        jne     .chain
.input: COUNTED_CALL inInput
        jmp     .carry
.output:
        COUNTED_CALL inOutput
.carry: push    bp
        mov     bp, sp
        jc      .set
        and     byte [bp+6], 0FEh
        pop     bp
        iret
.set:   or      byte [bp+6], 01h
        pop     bp
        iret

; Puts the next script key into the ring if the ring is empty and the caller has waited long
; enough. AL holds MayPause and IsPoll. Preserves every register but AX.
feed:   push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    ds
        push    es
        mov     cx, BiosSegment
        mov     es, cx
        push    cs
        pop     ds
        mov     bx, [es:RingTail]
        cmp     bx, [es:RingHead]
        jne     .done                   ; keys are waiting: they go first
        test    al, IsPoll
        jz      .next
        mov     cx, [es:TickCount]
        mov     dx, cx
        sub     dx, [lastPoll]
        mov     [lastPoll], cx
        cmp     byte [waiting], 0
        je      .start
        cmp     dx, 1
        ja      .start                  ; polls far apart: no one has been waiting
        sub     cx, [waitStart]
        cmp     cx, [waitTicks]
        jae     .next
        jmp     .done
.start: mov     byte [waiting], 1
        mov     [waitStart], cx
        jmp     .done
.next:  mov     byte [waiting], 0
        mov     si, [nextKey]
        cmp     si, [lastKey]
        jae     .done                   ; the script is used up
        mov     dx, [si]
        cmp     dx, SnapshotWord
        jne     .watch
        call    snapshot
        add     word [nextKey], 2
        jmp     .next
.watch: cmp     dx, WatchWord
        jne     .pause
        mov     byte [watching], 1
        add     word [nextKey], 2
        jmp     .next
.pause: cmp     dx, PauseWord
        jne     .put
        test    al, MayPause
        jz      .done
        call    pause
        jc      .done                   ; still waiting for the test
        add     word [nextKey], 2
        jmp     .next
.put:   mov     [es:bx], dx
        add     bx, 2
        cmp     bx, [es:RingEnd]
        jb      .store
        mov     bx, [es:RingStart]
.store: mov     [es:RingTail], bx
        add     word [nextKey], 2
.done:  pop     es
        pop     ds
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        ret

; Copies the BIOS data area and the text screen. DS = CS, ES = 0040h; keeps BX and ES.
snapshot:
        push    es
        push    ds
        push    es
        pop     ds
        push    cs
        pop     es
        xor     si, si
        mov     di, snapshotBios
        mov     cx, BiosBytes / 2
        cld
        rep movsw
        mov     cx, 0B800h
        cmp     byte [49h], 7           ; monochrome text mode lives at B000h
        jne     .colour
        mov     cx, 0B000h
.colour:
        mov     ds, cx
        xor     si, si
        mov     cx, VideoBytes / 2
        rep movsw
        pop     ds
        pop     es
        mov     byte [snapshotTaken], 1
        ret

; Once watching, writes the BIOS data area and the text screen to D:\SCREEN.DAT when WatchTicks
; have passed since the last time. Called at an INT 21h poll, before DOS is entered; DS is the
; caller's. Keeps every register but AX.
watch:  cmp     byte [cs:watching], 0
        je      .done
        push    bx
        push    cx
        push    dx
        push    ds
        mov     ax, BiosSegment
        mov     ds, ax
        mov     bx, [TickCount]
        mov     ax, bx
        sub     ax, [cs:watchedAt]
        cmp     ax, WatchTicks
        jb      .back
        mov     [cs:watchedAt], bx
        push    cs
        pop     ds
        mov     dx, watchName
        mov     ah, 3Ch
        xor     cx, cx
        pushf
        call    far [cs:old21]
        jc      .back
        mov     bx, ax
        mov     ax, BiosSegment
        mov     ds, ax
        xor     dx, dx
        mov     cx, BiosBytes
        mov     ah, 40h
        pushf
        call    far [cs:old21]
        mov     ax, 0B800h
        cmp     byte [49h], 7           ; monochrome text mode lives at B000h
        jne     .colour
        mov     ax, 0B000h
.colour:
        mov     ds, ax
        xor     dx, dx
        mov     cx, VideoBytes
        mov     ah, 40h
        pushf
        call    far [cs:old21]
        mov     ah, 3Eh
        pushf
        call    far [cs:old21]
.back:  pop     ds
        pop     dx
        pop     cx
        pop     bx
.done:  ret

; The pause handshake. DS = CS. Carry set while the test has not yet answered.
pause:  push    ax
        push    bx
        mov     dx, flagName
        cmp     byte [flagCreated], 0
        jne     .check
        mov     ah, 3Ch                 ; create A:\WAIT.FLG: "I am waiting"
        xor     cx, cx
        call    dos
        jc      .wait
        mov     bx, ax
        mov     ah, 3Eh
        call    dos
        mov     byte [flagCreated], 1
        jmp     .wait
.check: mov     ax, 4300h               ; the test deletes the flag when the swap is done
        call    dos
        jnc     .wait
        mov     byte [flagCreated], 0
        pop     bx
        pop     ax
        clc
        ret
.wait:  pop     bx
        pop     ax
        stc
        ret

dos:    pushf
        call    far [old21]
        ret

keys:   times   MaxKeys * 2 db 0        ; the script; only the words read stay resident

; ---- not resident ----------------------------------------------------------------------------
install:
        TAIL_NAME                       ; the command tail names the script file
        cmp     al, ' '
        jne     .open                   ; no second word: the default wait
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        sub     al, '0'
        cmp     al, 9
        ja      .open
        cbw
        mov     [waitTicks], ax
.open:
        mov     ax, 3D00h
        int     21h
        jc      failed
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, MaxKeys * 2
        mov     dx, keys
        int     21h
        jc      failed
        and     ax, 0FFFEh
        add     ax, keys
        mov     [nextKey], word keys
        mov     [lastKey], ax
        mov     ah, 3Eh
        int     21h

        HOOK    16h, old16, int16
        HOOK    21h, old21, int21
        mov     dx, [lastKey]           ; keep the PSP, the handlers and the script
        STAY_RESIDENT

failed: mov     dx, message
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

message db      'KEYFEED: cannot read the script file', 13, 10, '$'
