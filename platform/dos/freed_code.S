# freed_code.S: the stop behind the start-up fill (DiscardStartup). A stray call into start-up code
# the program is done with meets HLT bytes; with interrupts on, each HLT resumes at the next byte
# after the next interrupt, so the call walks the fill, a byte a timer tick, to this: one line
# through the BIOS, then a halt no interrupt resumes from. Only DiscardStartup names it, so only a
# program that discards its start-up links it; the layout places it last in the start-up code.
        .code16
        .arch   i8086
        .section .startup.stop, "ax"
        .globl  freed_code_stop
freed_code_stop:
        cld                             # the stray caller's flags and DS are anyone's
        movw    $line, %si
        movw    $line_end - line, %cx
1:      movb    $0x0E, %ah              # BIOS teletype: AL at the cursor, page 0
        xorw    %bx, %bx
        lodsb   %cs:(%si), %al
        int     $0x10
        loop    1b
        cli
2:      hlt
        jmp     2b
line:
        .ascii  "\r\nThe program ran into freed code. Restart the computer.\r\n"
line_end:
