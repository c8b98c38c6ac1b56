; criterr.asm: a resident stand-in for a drive that fails, for the DOSBox tests. Run as CRITERR, it
; stays in memory and answers INT 21h 36h (free space) for drive Q: itself: it raises INT 24h as
; DOS does for a disk error, but on a stack of its own, with the direction flag set and every other
; register holding a pattern, then returns good numbers (64 MB free), so that only the program's
; critical-error handler can make the query fail. It records what the handler left in the
; registers, and the INT 24h vector before, during and after the call (at the next INT 21h the
; program makes). Run as CRITERR <file> once it is resident, it writes that record into the file.
;
; Record layout, little-endian words: 0 times INT 24h was raised; 2 the vector when CRITERR was
; installed (offset, segment); 6 the vector during the 36h call; 10 the vector at the next call;
; 14 the registers as INT 24h returned them and 38 as they were raised, each AX BX CX DX SI DI BP
; DS ES SS SP FLAGS.
        cpu     8086
        org     100h
%include "tail_name.inc"
%include "resident.inc"

FailingDrive    equ     17              ; DL of the 36h call: Q:
ErrorFlags      equ     38h             ; AH: disk error, reading, ignore, retry and fail allowed
NotReady        equ     02h             ; DI: the error code

start:  jmp     near main

signature       db      'QXCE'
record:
raised          dw      0
vectorInstalled dd      0
vectorDuring    dd      0
vectorAfter     dd      0
registersAfter  times 12 dw 0
registersRaised times 12 dw 0
recordEnd:

old21           dd      0
watching        db      0               ; 1: the next INT 21h records the vector
callerSS        dw      0
callerSP        dw      0
                times 256 db 0
stackTop:

; Stores AX BX CX DX SI DI BP DS ES SS SP FLAGS at CS:%1 without changing any of them or the
; flags; SP as it was at the macro.
%macro STORE_REGISTERS 1
        pushf
        pop     word [cs:%1 + 22]
        mov     [cs:%1 + 0], ax
        mov     [cs:%1 + 2], bx
        mov     [cs:%1 + 4], cx
        mov     [cs:%1 + 6], dx
        mov     [cs:%1 + 8], si
        mov     [cs:%1 + 10], di
        mov     [cs:%1 + 12], bp
        mov     [cs:%1 + 14], ds
        mov     [cs:%1 + 16], es
        mov     [cs:%1 + 18], ss
        mov     [cs:%1 + 20], sp
%endmacro

; Copies the INT 24h vector to CS:%1. Keeps every register.
%macro STORE_VECTOR 1
        push    ax
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     ax, [24h * 4]
        mov     [cs:%1], ax
        mov     ax, [24h * 4 + 2]
        mov     [cs:%1 + 2], ax
        pop     ds
        pop     ax
%endmacro

int21:  cmp     byte [cs:watching], 0
        je      .check
        STORE_VECTOR vectorAfter
        mov     byte [cs:watching], 0
.check: cmp     ah, 36h
        jne     .chain
        cmp     dl, FailingDrive
        je      failing
.chain: jmp     far [cs:old21]

failing:
        mov     [cs:callerSS], ss
        mov     [cs:callerSP], sp
        mov     ax, cs
        cli
        mov     ss, ax
        mov     sp, stackTop
        sti
        push    ds
        push    es
        push    si
        push    di
        push    bp
        STORE_VECTOR vectorDuring
        mov     ax, 6666h
        mov     ds, ax
        mov     ax, 7777h
        mov     es, ax
        mov     bx, 1111h
        mov     cx, 2222h
        mov     dx, 3333h
        mov     si, 4444h
        mov     di, NotReady
        mov     bp, 5555h
        mov     ax, ErrorFlags * 256 + FailingDrive - 1
        std
        STORE_REGISTERS registersRaised
        int     24h
        STORE_REGISTERS registersAfter
        cld
        inc     word [cs:raised]
        pop     bp
        pop     di
        pop     si
        pop     es
        pop     ds
        cli
        mov     ss, [cs:callerSS]
        mov     sp, [cs:callerSP]
        sti
        mov     byte [cs:watching], 1
        mov     ax, 8                   ; sectors per cluster
        mov     bx, 4000h               ; free clusters
        mov     cx, 512                 ; bytes per sector
        mov     dx, 8000h               ; clusters
        push    bp
        mov     bp, sp
        and     byte [bp+6], 0FEh       ; carry clear in the caller's flags
        pop     bp
        iret

; ---- not resident ----------------------------------------------------------------------------
main:   cmp     byte [80h], 0
        jne     report
        mov     ax, 3524h
        int     21h
        mov     [vectorInstalled], bx
        mov     [vectorInstalled + 2], es
        HOOK    21h, old21, int21
        mov     dx, main
        STAY_RESIDENT

report: TAIL_NAME
        push    dx
        mov     ax, 3521h               ; the resident copy owns the INT 21h vector
        int     21h
        pop     dx
        cmp     word [es:signature], 'QX'
        jne     failed
        cmp     word [es:signature + 2], 'CE'
        jne     failed
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      failed
        mov     bx, ax
        push    ds
        push    es
        pop     ds
        mov     dx, record
        mov     cx, recordEnd - record
        mov     ah, 40h
        int     21h
        pop     ds
        jc      failed
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

failed: mov     dx, message
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

message db      'CRITERR: not resident, or the record cannot be written', 13, 10, '$'
