# inflate_symbols.s: Inflater::Symbols for the 8086, the inflater's loop over one block's symbols,
# in place of extractor/inflate.cpp's C++, whose bit buffer the translation keeps in memory.
#
# void Inflater::Symbols(), as registers.inc calls it: `this` in AX, which has not failed (Fixed and
# Dynamic call it so). Decodes literals and matches into the window until the end-of-block symbol
# or a failure, with the results, the fills and the window's hand-overs of the C++ loop:
# Inflater::Fill once the input in hand is used up, Inflater::Wrap when the window is full,
# Inflater::Fail for a bad symbol or distance; the lengths' and distances' bases and extra bits
# from inflate.cpp's tables. Changes AX, BX, CX, DX, BP, the r11 and r15 words (the C++ it calls)
# and the flags; keeps SI, DI (saved), r4-r8, SP, DS, ES and SS.
#
# In the loop: DX the bit buffer (the next bit lowest), CH its count, SI the next input byte (the
# fields hold them while C++ runs), DI the window's position, BP `this`; AX, BX and CL are the
# steps' own. The buffer holds at least TOPPED bits for a literal table's root and at least 8 for
# every later step, which needs no more (a subtable's bits, a length's extra bits, the distance
# table's root); a distance's extra bits past what it holds come its low byte first. The tables'
# entries are Inflater::Build's: the symbol above the bits the code takes, or SubtableEntry, the
# subtable's start and its bits. inflate.cpp's SymbolsLayout asserts every constant below.
        .code16
        .arch   i8086

        .set    IN, 2                   # the Inflater's fields
        .set    IN_LEFT, 4
        .set    BIT_BUFFER, 6
        .set    BIT_COUNT, 8            # a word, of which the loop writes the low byte: counts stay under 256
        .set    RESULT, 13
        .set    POSITION, 14
        .set    WRAPPED, 16
        .set    LITERALS, 18
        .set    DISTANCES, 1722
        .set    WINDOW, 2526
        .set    WINDOW_SIZE, 0x8000
        .set    LITERAL_ROOT_BITS, 9
        .set    DISTANCE_ROOT_BITS, 8
        .set    TOPPED, 9               # what Inflater::Fill tops the buffer up to: the literal root's bits
        .set    ENTRY_SHIFT, 4
        .set    ENTRY_BITS, 15
        .set    SUBTABLE_START, 0x7FF
        .set    NO_CODE, 0x1FF          # the symbol of bits no code begins
        .set    END_OF_BLOCK, 256
        .set    FIRST_LENGTH, 257
        .set    LONGEST_MATCH, 258      # the format's, the last length's base
        .set    LENGTH_CODES, 29
        .set    DISTANCE_CODES, 30
        .set    BAD_CODES, 4            # InflateResult
        .set    BAD_SYMBOL, 5
        .set    BAD_DISTANCE, 6

# Tops the buffer up unless it holds a byte. Keeps BX; changes AX and CL.
        .macro  need
        cmpb    $8, %ch
        jae     1f
        call    fill
1:
        .endm

# Drops the bits of the entry in AX and leaves its symbol in AX.
        .macro  take_entry
        movb    %al, %cl
        andb    $ENTRY_BITS, %cl
        shrw    %cl, %dx
        subb    %cl, %ch
        movb    $ENTRY_SHIFT, %cl
        shrw    %cl, %ax
        .endm

# BX = the next CL bits, which the buffer holds, dropped from it.
        .macro  take_bits
        movw    $1, %bx
        shlw    %cl, %bx
        decw    %bx
        andw    %dx, %bx
        shrw    %cl, %dx
        subb    %cl, %ch
        .endm

# A code longer than the root: AX holds the root's entry, which names the subtable; AX becomes the
# subtable's entry for the bits that follow the root's.
        .macro  subtable table, root
        movw    %ax, %bx
        movb    $\root, %cl
        shrw    %cl, %dx
        subb    %cl, %ch
        need
        movb    %bl, %cl
        andb    $ENTRY_BITS, %cl
        movw    $1, %ax
        shlw    %cl, %ax
        decw    %ax
        andw    %dx, %ax                # the subtable's slot
        movb    $ENTRY_SHIFT, %cl
        shrw    %cl, %bx
        andw    $SUBTABLE_START, %bx
        addw    %ax, %bx
        shlw    %bx
        addw    %bp, %bx
        movw    \table(%bx), %ax
        .endm

        .section .bss.inflate_symbols, "aw", @nobits
SymbolsStack:
        .skip   2                       # SP inside the loop, where a failed step leaves from

        .section .text.inflate_symbols, "ax", @progbits
        .globl  _ZN8Inflater7SymbolsEv
_ZN8Inflater7SymbolsEv:
        pushw   %si
        pushw   %di
        movw    %sp, SymbolsStack
        movw    %ax, %bp
        movw    IN(%bp), %si
        movw    BIT_BUFFER(%bp), %dx
        movb    BIT_COUNT(%bp), %ch
        movw    POSITION(%bp), %di

# A symbol: literals are the most of them, and take the shortest way. An entry below
# END_OF_BLOCK << ENTRY_SHIFT is a literal's (no subtable, no length).
symbol:
        cmpb    $TOPPED, %ch
        jae     symbol_lookup
symbol_fill:                            # fill's fast way in line, for the step that needs it most
        subw    $1, IN_LEFT(%bp)
        jc      symbol_fetched
        lodsb
        movb    $0, %ah
        movb    %ch, %cl
        shlw    %cl, %ax
        orw     %ax, %dx
        addb    $8, %ch
        cmpb    $TOPPED, %ch
        jb      symbol_fill
symbol_lookup:
        movw    %dx, %bx
        andw    $(1 << LITERAL_ROOT_BITS) - 1, %bx
        shlw    %bx
        addw    %bp, %bx
        movw    LITERALS(%bx), %ax
        cmpw    $END_OF_BLOCK << ENTRY_SHIFT, %ax
        jae     not_literal
literal:
        take_entry
        movb    %al, WINDOW(%bp,%di)
        incw    %di
        jns     symbol                  # DI reaches WINDOW_SIZE, the sign bit, at the window's end
        movb    %ch, BIT_COUNT(%bp)
        call    wrap
        jmp     symbol
symbol_fetched:
        incw    IN_LEFT(%bp)
        call    fill
        jmp     symbol_lookup

not_literal:
        testw   %ax, %ax
        jns     length_symbol
        subtable LITERALS, LITERAL_ROOT_BITS
        cmpw    $END_OF_BLOCK << ENTRY_SHIFT, %ax
        jb      literal
length_symbol:                          # the end of the block, a length, or no code
        take_entry
        subw    $FIRST_LENGTH, %ax
        jb      end_of_block
        cmpw    $LENGTH_CODES, %ax
        jae     bad_length
        movw    %ax, %bx
        need
        movb    _ZN7deflate11LengthExtraE(%bx), %cl
        shlw    %bx
        movw    _ZN7deflate10LengthBaseE(%bx), %ax
        take_bits
        addw    %bx, %ax
        pushw   %ax                     # the length, while the distance is read

        need
        movb    %dl, %bl
        movb    $0, %bh
        shlw    %bx
        addw    %bp, %bx
        movw    DISTANCES(%bx), %ax
        testw   %ax, %ax
        jns     distance_symbol
        subtable DISTANCES, DISTANCE_ROOT_BITS
distance_symbol:
        take_entry
        cmpw    $DISTANCE_CODES, %ax
        jae     bad_distance_symbol
        movw    %ax, %bx
        need
        movb    _ZN7deflate13DistanceExtraE(%bx), %cl
        shlw    %bx
        movw    _ZN7deflate12DistanceBaseE(%bx), %ax
        cmpb    %cl, %ch
        jb      distance_in_two
        take_bits
        addw    %bx, %ax

# AX bytes back, as many as the word on the stack: one copy where neither end passes the window's
# end (forward, a byte at a time, which repeats what a source below the run has just made), else a
# byte at a time, each end wrapping on its own. A source before the window's start is output the
# window's end still holds, once the window has been full; before that, a bad distance.
match:
        movb    %ch, BIT_COUNT(%bp)     # the copy takes CX and SI
        popw    %cx
        movw    %si, IN(%bp)
        movw    %di, %si
        subw    %ax, %si
        jb      match_behind
        cmpw    $WINDOW_SIZE - LONGEST_MATCH, %di
        ja      match_near_end
match_copy:
        leaw    WINDOW(%bp,%si), %si
        leaw    WINDOW(%bp,%di), %di
        rep     movsb
        subw    %bp, %di
        subw    $WINDOW, %di
        js      match_end
matched:
        movw    IN(%bp), %si
        movb    BIT_COUNT(%bp), %ch
        jmp     symbol
match_end:
        call    wrap
        jmp     matched
match_behind:
        cmpb    $0, WRAPPED(%bp)
        je      bad_distance
        andw    $WINDOW_SIZE - 1, %si
        movw    %si, %ax
        addw    %cx, %ax
        cmpw    $WINDOW_SIZE, %ax
        ja      match_wrapping
match_near_end:
        movw    %di, %ax
        addw    %cx, %ax
        cmpw    $WINDOW_SIZE, %ax
        jbe     match_copy
match_wrapping:
        movb    WINDOW(%bp,%si), %al
        movb    %al, WINDOW(%bp,%di)
        incw    %si
        andw    $WINDOW_SIZE - 1, %si
        incw    %di
        jns     1f
        call    wrap
1:      loop    match_wrapping
        jmp     matched

distance_in_two:                        # more extra bits than the buffer holds: its low byte first
        addb    %dl, %al
        adcb    $0, %ah
        movb    %dh, %dl
        movb    $0, %dh
        subb    $8, %ch
        subb    $8, %cl
        pushw   %ax
        movb    %cl, %bl
        need
        movb    %bl, %cl
        popw    %ax
        take_bits
        addb    %bl, %ah                # the high bits: base and extra stay below 65,536
        jmp     match

end_of_block:
        movw    %si, IN(%bp)
        movw    %dx, BIT_BUFFER(%bp)
        movb    %ch, BIT_COUNT(%bp)
        movw    %di, POSITION(%bp)
        popw    %di
        popw    %si
        ret

# A length symbol past the last (286, 287) or bits no code begins; AX is the symbol less
# FIRST_LENGTH. Likewise a distance symbol, AX the symbol.
bad_length:
        cmpw    $NO_CODE - FIRST_LENGTH, %ax
        jmp     bad_symbol
bad_distance_symbol:
        cmpw    $NO_CODE, %ax
bad_symbol:
        movb    %ch, BIT_COUNT(%bp)
        movw    $BAD_SYMBOL, %dx
        jne     fail
        movw    $BAD_CODES, %dx
        jmp     fail
bad_distance:                           # the bit count in its field
        movw    $BAD_DISTANCE, %dx
# Inflater::Fail(DL), which reads the bit count from its field.
fail:
        movw    %bp, %ax
        call    _ZN8Inflater4FailE13InflateResult
# A step failed: the loop ends where it is, the fields but the result of no more use.
failed:
        movw    SymbolsStack, %sp
        popw    %di
        popw    %si
        ret

# Adds a byte to a buffer that holds less than one, from the input in hand; Inflater::Fill once that
# is used up, which fetches more or, past the input's end, gives zeros (and tops up to TOPPED bits).
# Keeps BX; changes AX and CL.
fill:
        subw    $1, IN_LEFT(%bp)
        jc      fill_fetched
        lodsb
        movb    $0, %ah
        movb    %ch, %cl
        shlw    %cl, %ax
        orw     %ax, %dx
        addb    $8, %ch
        ret
fill_fetched:
        movw    $0, IN_LEFT(%bp)
        movw    %si, IN(%bp)
        movw    %dx, BIT_BUFFER(%bp)
        movb    %ch, BIT_COUNT(%bp)
        pushw   %bx
        pushw   %bp
        movw    %bp, %ax
        call    _ZN8Inflater4FillEv
        popw    %bp
        popw    %bx
        movw    IN(%bp), %si
        movw    BIT_BUFFER(%bp), %dx
        movb    BIT_COUNT(%bp), %ch
        cmpb    $0, RESULT(%bp)
        jne     failed
        ret

# Inflater::Wrap, which reads the bit count from its field, hands the full window to the output;
# DI is the window's start again. Keeps BX, CX, DX and SI.
wrap:
        pushw   %bx
        pushw   %cx
        pushw   %dx
        pushw   %bp
        movw    %bp, %ax
        call    _ZN8Inflater4WrapEv
        popw    %bp
        popw    %dx
        popw    %cx
        popw    %bx
        xorw    %di, %di
        cmpb    $0, RESULT(%bp)
        jne     failed
        ret
