/* install.ld: lays out INSTALL.COM: a DOS program whose file ends in the configuration block, so
   that the block lies within the window its setup searches. */
ENTRY(_start)

/* The stack: the installer's own calls go about 440 bytes deep (-fcallgraph-info=su: ProgramEntry,
   FindFirst, SearchCall, the interrupt entry), the deepest run seen in DOSBox 466; the other half
   is kept for what DOS, the BIOS and hardware interrupts push on the caller's stack.
   tests/dosbox/test_stack.py fails a run that reaches into that half. */
StackSize = 1024;

SECTIONS
{
    INCLUDE image.ld
    .config : { KEEP(*(.config)) }
    INCLUDE behind_image.ld

    ASSERT(SIZEOF(.config) == ConfigFileTail, "the configuration block must be the file's last bytes, all of them")
    ASSERT(ADDR(.config) + SIZEOF(.config) == __image_end, "nothing may follow the configuration block in the file")
}
