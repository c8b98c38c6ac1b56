/* image.ld: the start of every DOS program's layout, included first in its own script's SECTIONS:
   the MZ header, then one segment's image of code, constants and data. The program's script may
   place sections of its own behind these before it includes behind_image.ld. The header has no
   relocations: the program finds its segment in CS. */

    .header 0x100000 : AT(0)
    {
        SHORT(0x5A4D)                                                   /* "MZ" */
        SHORT((SIZEOF(.header) + __image_end) % 512)                    /* bytes in the last page */
        SHORT((SIZEOF(.header) + __image_end + 511) / 512)              /* pages of 512 bytes */
        SHORT(0)                                                        /* relocations */
        SHORT(SIZEOF(.header) / 16)                                     /* header paragraphs */
        SHORT((__stack_top - __image_end + 15) / 16)                    /* paragraphs needed behind the image */
        SHORT(0xFFFF)                                                   /* paragraphs wanted */
        SHORT(0)                                                        /* SS, relative to the image */
        SHORT(__stack_top)                                              /* SP */
        SHORT(0)                                                        /* checksum */
        SHORT(_start)                                                   /* IP */
        SHORT(0)                                                        /* CS, relative to the image */
        SHORT(0x1C)                                                     /* relocation table offset */
        SHORT(0)                                                        /* overlay */
        LONG(0)                                                         /* to a whole paragraph */
    }

    .text 0 : AT(SIZEOF(.header)) { *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : { __init_array_start = .; KEEP(*(.init_array .init_array.*)) __init_array_end = .; }
    .data : { *(.data .data.*) }
    /* What the program uses only while it starts: its entry, and what the run-time marks STARTUP,
       then the stop its fill ends in (platform/dos/freed_code.S, where the fill is used).
       behind_image.ld lays the work area over it, and over what the program's script puts behind it. */
    . = ALIGN(4);
    __startup_start = .;
    .startup : { *(.start) *(.startup.text .startup.rodata) __startup_stop = .; *(.startup.stop) __startup_end = .; }
