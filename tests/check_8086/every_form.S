# every_form.S: one instruction of each 8086 operand form, for the decoder's lengths against objdump's.
        .code16
        .arch   i8086
        .text
        .globl  every_form
        .type   every_form, @function
every_form:
        addb    %al, (%bx,%si)
        addw    %ax, 0x12(%bx,%di)
        addb    0x1234(%bp,%si), %cl
        addw    0x1234, %dx
        addb    $1, %al
        addw    $0x1234, %ax
        orw     %sp, %bp
        adcw    -2(%bp), %si
        sbbb    $3, %ah
        andw    $0xff00, %ax
        subw    $0x4321, %ax
        xorb    (%di), %dh
        cmpw    %cx, 0x7f(%si)
        pushw   %es
        popw    %es
        pushw   %cs
        pushw   %ss
        popw    %ss
        pushw   %ds
        popw    %ds
        daa
        das
        aaa
        aas
        movw    %es:(%bx), %ax
        movw    %cs:2(%si), %ax
        movw    %ss:(%bp), %ax
        movw    %ds:(%bp,%di), %ax
        incw    %ax
        decw    %di
        pushw   %bx
        popw    %si
        jo      1f
        jne     1f
        jg      1f
1:      addb    $0x12, 0x1234(%bx)
        orw     $0x1234, (%si)
        adcw    $-3, %bx
        subw    $5, 0x1234
        testb   %al, %bl
        testw   %cx, (%di)
        xchgb   %al, 1(%bx)
        xchgw   %dx, %cx
        movb    %al, %ah
        movw    0x10(%bp), %ax
        movw    %es, %ax
        movw    %ds, 4(%di)
        leaw    6(%bp,%si), %dx
        movw    %ax, %ds
        movw    (%bx), %es
        popw    0x20(%bx)
        nop
        xchgw   %ax, %bx
        cbtw
        cwtd
        lcall   $0x1234, $0x5678
        .byte   0x9b                    # wait, which gas keeps for the 8087
        pushf
        popf
        sahf
        lahf
        movb    0x1234, %al
        movw    0x1234, %ax
        movb    %al, 0x1234
        movw    %ax, 0x1234
        movsb
        movsw
        cmpsb
        cmpsw
        testb   $0x80, %al
        testw   $0x8000, %ax
        stosb
        stosw
        lodsb
        lodsw
        scasb
        scasw
        movb    $1, %bl
        movw    $0x1234, %bp
        ret     $4
        ret
        lesw    (%bx), %di
        ldsw    2(%bp), %si
        movb    $7, 0x1234(%bx,%si)
        movw    $0x1234, -8(%bp)
        lret    $2
        lret
        int3
        int     $0x21
        into
        iret
        rolb    %al
        rorw    1(%bx)
        rclb    %cl, %dl
        shlw    %cl, 0x1234
        sarw    %ax
        shrb    %cl, (%si)
        aam
        aad
        xlat
        loopne  2f
        loope   2f
        loop    2f
        jcxz    2f
2:      inb     $0x60, %al
        inw     $0x40, %ax
        outb    %al, $0x20
        outw    %ax, $0x42
        call    every_form
        jmp     3f
3:      ljmp    $0x1234, $0x5678
        jmp     4f
4:      inb     %dx, %al
        inw     %dx, %ax
        outb    %al, %dx
        outw    %ax, %dx
        lock    incw (%bx)
        repne   scasb
        rep     movsw
        hlt
        cmc
        testb   $1, 3(%bx)
        testw   $0x1234, 0x1234
        notb    %al
        negw    (%di)
        mulb    %cl
        imulw   2(%bx)
        divw    %cx
        idivb   0x1234
        incb    %dl
        decb    (%bx)
        incw    0x1234
        decw    2(%si)
        call    *%ax
        call    *2(%bx)
        lcall   *(%bx)
        jmp     *%dx
        ljmp    *4(%bp)
        pushw   0x1234(%di)
        clc
        stc
        cli
        sti
        cld
        std
        .size   every_form, . - every_form
