/* install.ld: lays out INSTALL.COM. A 32-byte MZ header, then one segment's image: code, constants,
   data and, last in the file, the configuration block; behind the image the zeroed data and the
   stack, which the header asks DOS to provide. The header has no relocations: the program finds its
   segment in CS. */
OUTPUT_FORMAT("binary")
ENTRY(_start)

SECTIONS
{
    .header 0x100000 : AT(0)
    {
        SHORT(0x5A4D)                                       /* "MZ" */
        SHORT((32 + __image_end) % 512)                     /* bytes in the last page */
        SHORT((32 + __image_end + 511) / 512)               /* pages of 512 bytes */
        SHORT(0)                                            /* relocations */
        SHORT(2)                                            /* header paragraphs */
        SHORT((__stack_top - __image_end + 15) / 16)        /* paragraphs needed behind the image */
        SHORT(0xFFFF)                                       /* paragraphs wanted */
        SHORT(0)                                            /* SS, relative to the image */
        SHORT(__stack_top)                                  /* SP */
        SHORT(0)                                            /* checksum */
        SHORT(_start)                                       /* IP */
        SHORT(0)                                            /* CS, relative to the image */
        SHORT(0x1C)                                         /* relocation table offset */
        SHORT(0)                                            /* overlay */
        LONG(0)
    }

    .text 0 : AT(32)
    {
        *(.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : { __init_array_start = .; KEEP(*(.init_array .init_array.*)) __init_array_end = .; }
    .data : { *(.data .data.*) }
    .config : { KEEP(*(.config)) }
    __image_end = .;

    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    . = ALIGN(16);
    . = . + 4096;
    __stack_top = .;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) }
}

ASSERT(__stack_top <= 0xFFF0, "the program does not fit one 64 KB segment")
ASSERT(SIZEOF(.config) == 158, "the configuration block must be the last 158 bytes of the file")
