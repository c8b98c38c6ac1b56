/* install.ld: lays out INSTALL.COM: a DOS program whose file ends in the configuration block, so
   that the block lies within the window its setup searches. */
ENTRY(_start)

/* The deepest the installer's own calls go is about 440 bytes (-fcallgraph-info=su: ProgramEntry,
   FindFirst, SearchCall, the interrupt entry); the other half is left for what DOS, the BIOS and
   hardware interrupts push on the caller's stack. The DOSBox tests check that half stays untouched. */
StackSize = 1024;

SECTIONS
{
    INCLUDE image.ld
    .config : { KEEP(*(.config)) }
    INCLUDE behind_image.ld

    ASSERT(SIZEOF(.config) == ConfigFileTail, "the configuration block must be the file's last bytes, all of them")
    ASSERT(ADDR(.config) + SIZEOF(.config) == __image_end, "nothing may follow the configuration block in the file")
}
