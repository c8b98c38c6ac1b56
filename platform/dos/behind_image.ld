/* behind_image.ld: the end of every DOS program's layout, included last in its own script's
   SECTIONS: the image ends, then the work area, the storage left as DOS gave it (UNCLEARED), the
   zeroed data and the stack, which the header asks DOS to provide. What no script places fails
   the link (ld --orphan-handling=error) unless it is discarded here. */

    __image_end = .;

    /* The run-time's work area lies over what the program needs only while it starts, which it has
       done with before the area's first use; its bytes are what was there, as in any buffer. */
    serviceArea = __startup_start;
    __service_area_end = serviceArea + ServiceAreaSize;
    /* What the program marks OVER_WORK_AREA, storage it holds only between the calls of the services
       that use the area, lies over it from its start, and as far behind it as it reaches. */
    .over_work_area serviceArea (NOLOAD) : { *(.bss.over_work_area) }
    . = MAX(MAX(__image_end, __service_area_end), serviceArea + SIZEOF(.over_work_area));

    .uncleared (NOLOAD) : { *(.bss.uncleared) }
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    /* The stack: StackSize bytes where the program's script sets it from a measured depth, else 4 KB. */
    . = ALIGN(16);
    __stack_bottom = .;
    . = . + (DEFINED(StackSize) ? StackSize : 4096);
    __stack_top = .;

    /* Compiler notes, and the linker's empty tables for dynamic linking, which a DOS program has not. */
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.rel.*) *(.got*) *(.igot*) *(.iplt) }

    ASSERT(__startup_end == __startup_stop || __startup_stop >= __service_area_end,
           "the start-up fill's stop must lie behind the work area, which overwrites what it covers")
    ASSERT(SIZEOF(.header) % 16 == 0, "the MZ header must fill whole paragraphs")
    ASSERT(__stack_top <= 0xFFF0, "the program does not fit one 64 KB segment")
