/* install.ld: lays out INSTALL.COM's image: a DOS program whose image ends in the configuration
   block, which the packer (tools/dos_pack) takes from there and places where the window its setup
   searches begins. */
ENTRY(_start)

/* The stack: the deepest runs (an installation: ProgramEntry, FindFirst, SearchCall, the
   interrupt entry, and what the BIOS and DOS push) use less than half of it; the other half is
   kept for what DOS, the BIOS and hardware interrupts push on the caller's stack elsewhere.
   tests/dosbox/test_stack.py fails a run that reaches into that half, and tools/figures.sh prints
   how deep each run goes under each engine. */
StackSize = 1024;

SECTIONS
{
    INCLUDE image.ld
    .config : { KEEP(*(.config)) }
    INCLUDE behind_image.ld

    ASSERT(SIZEOF(.config) == ConfigFileTail, "the configuration block must be the image's last bytes, all of them")
    ASSERT(ADDR(.config) + SIZEOF(.config) == __image_end, "nothing may follow the configuration block in the image")
}
