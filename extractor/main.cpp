// main.cpp: QXUNZIP.EXE, the extractor: unpacks the archive appended to its own file into the
// current directory. A failure is named with its file and reason, waits for a key so that the
// installer's next lines do not scroll it away, and ends with the failure's exit code.
#include "extractor/extractor.h"
#include "runtime/runtime.h"

namespace {

// By Failure, which is also the exit code.
const char* const Reasons[] = {
    "",
    "cannot open its own program file",
    "the archive is damaged or cut short",
    "CRC error: the file arrived damaged and was removed",
    "the disk is full; the partial file was removed",
    "cannot create the file or its folder",
    "refused: the name reaches outside the current directory",
    "refused: not a DOS name",
    "refused: the name of a DOS device",
    "its first part is missing: insert the disks in order",
    "packed in a way this extractor does not know",
    "is a disk of another release.",
    "is encrypted; this extractor cannot decrypt",
    "too large for DOS: a Zip64 size, offset or entry count beyond what it holds",
    "a file QXUNZIP.OLD beside it stands in the way",
};
static_assert(sizeof Reasons / sizeof Reasons[0] == AsideInTheWay + 1, "a reason for each failure");

void WaitForKey() {
    PrintText(Text("Press any key to continue."));
    while (PollKey().Length() == 0) {
    }
    PrintLine(Text());
}

}  // namespace

void ProgramMain() {
    char path[LongestShownName + 64 + 1];
    Text own = ProgramPath();
    uint16_t length = own.Length() < sizeof path - 1 ? own.Length() : uint16_t(sizeof path - 1);
    for (uint16_t i = 0; i < length; ++i) path[i] = char(own[i]);
    path[length] = 0;
    own = Text();
    char entry[LongestShownName + 1];
    Failure failure = ExtractArchive(path, entry);
    if (failure == Extracted) EndProgram(0);
    PrintText(Text("QXUNZIP: "));
    if (entry[0]) {
        PrintText(Text(entry));
        PrintText(Text(failure == OtherRelease || failure == Encrypted ? " " : ": "));
    }
    PrintLine(Text(Reasons[failure]));
    WaitForKey();
    EndProgram(failure);
}
