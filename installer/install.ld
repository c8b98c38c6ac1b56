/* install.ld: lays out INSTALL.COM: a DOS program whose file ends in the configuration block, so
   that the block lies within the window its setup searches. */
ENTRY(_start)

SECTIONS
{
    INCLUDE image.ld
    .config : { KEEP(*(.config)) }
    INCLUDE behind_image.ld

    ASSERT(SIZEOF(.config) == ConfigFileTail, "the configuration block must be the file's last bytes, all of them")
    ASSERT(ADDR(.config) + SIZEOF(.config) == __image_end, "nothing may follow the configuration block in the file")
}
