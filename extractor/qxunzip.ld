/* qxunzip.ld: lays out QXUNZIP.EXE: a DOS program with nothing of its own behind its data. */
ENTRY(_start)

SECTIONS
{
    INCLUDE image.ld
    INCLUDE behind_image.ld
}
