/* layout.ld: what the host build lays out as the DOS layout does (platform/dos/behind_image.ld),
   added to the host linker's own script: the work area with what a program marks OVER_WORK_AREA
   over it from its start, so that the two share their bytes; and what it marks STARTUP and
   STARTUP_CONSTANT on pages of their own, which the simulated PC takes away at EndStartup. */

SECTIONS
{
    .startup.text : ALIGN(CONSTANT(MAXPAGESIZE))
    {
        __startup_text_start = .;
        *(.startup.text)
        . = ALIGN(CONSTANT(MAXPAGESIZE));
        __startup_text_end = .;
    }
}
INSERT AFTER .text;

SECTIONS
{
    .startup.rodata : ALIGN(CONSTANT(MAXPAGESIZE))
    {
        __startup_rodata_start = .;
        *(.startup.rodata)
        . = ALIGN(CONSTANT(MAXPAGESIZE));
        __startup_rodata_end = .;
    }
}
INSERT AFTER .rodata;

/* Before .bss, whose rule would take .bss.over_work_area first. ServiceAreaSize comes from
   runtime/frame.cpp, as in the DOS build; a program that links no frame (a fuzz target of one
   rule) has no area. */
SECTIONS
{
    .over_work_area (NOLOAD) : ALIGN(16)
    {
        serviceArea = .;
        __over_work_area_start = .;
        *(.bss.over_work_area)
        . = MAX(., serviceArea + (DEFINED(ServiceAreaSize) ? ServiceAreaSize : 0));
        __over_work_area_end = .;
    }
}
INSERT BEFORE .bss;
