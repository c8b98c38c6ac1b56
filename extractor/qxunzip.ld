/* qxunzip.ld: lays out QXUNZIP.EXE: a DOS program with nothing of its own behind its data. */
ENTRY(_start)

/* The stack: the deepest runs seen go 1,188 bytes deep in DOSBox and 1,198 in DOSBox-X (an archive
   of nested folders, stored and deflated files: the inflater's tables and its reader under the
   file services); the other half and more is kept for what DOS, the BIOS and hardware interrupts
   push on the caller's stack. tests/dosbox/test_stack.py fails a run that reaches into that half. */
StackSize = 3072;

SECTIONS
{
    INCLUDE image.ld
    INCLUDE behind_image.ld
}
