/* qxunzip.ld: lays out QXUNZIP.EXE: a DOS program with nothing of its own behind its data. */
ENTRY(_start)

/* The stack: the deepest runs (an archive of nested folders, stored and deflated files: the
   inflater's tables and its reader under the file services) use less than half of it; the other
   half is kept for what DOS, the BIOS and hardware interrupts push on the caller's stack.
   tests/dosbox/test_stack.py fails a run that reaches into that half, and tools/figures.sh prints
   how deep each run goes under each engine. */
StackSize = 3072;

SECTIONS
{
    INCLUDE image.ld
    INCLUDE behind_image.ld
}
