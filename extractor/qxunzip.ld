/* qxunzip.ld: lays out QXUNZIP.EXE: a DOS program with nothing of its own behind its data. */
ENTRY(_start)

/* The stack: the deepest runs (an archive of nested folders, stored and deflated files: the
   inflater's tables and its reader under the file services) use less than half of it; the other
   half is kept for what DOS, the BIOS and hardware interrupts push on the caller's stack (DOS saves
   the caller's registers there before it moves to its own stack, and each interrupt handler
   pushes its return and what it saves, nested as interrupts come). The code lengths a block reads
   and the fixed records lie in the inflater's table and the read buffer, not on the stack, which
   keeps its half within the smaller size. tests/dosbox/test_stack.py fails a run that reaches
   into that half, and tools/figures.sh prints how deep each run goes under each engine. */
StackSize = 2048;

SECTIONS
{
    INCLUDE image.ld
    INCLUDE behind_image.ld
}
