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
    "packed by method ",
    "is a disk of another release.",
    "is encrypted; this extractor cannot decrypt",
    "too large for DOS: a Zip64 size, offset or entry count beyond what it holds",
    "a file QXUNZIP.OLD beside it stands in the way",
    "is one part of a split archive (zip -s)",
};
static_assert(sizeof Reasons / sizeof Reasons[0] == SplitPart + 1, "a reason for each failure");

// The methods other archivers pack by, named where the extractor refuses one: each its number in a
// byte, its name as shown, a zero; a zero number ends them. One string, as a table of pointers to
// the names takes more bytes than they do.
const char MethodNames[] = "\x01 (Shrink)\0\x06 (Implode)\0\x09 (Deflate64)\0\x0C (BZip2)\0\x0E (LZMA)\0"
                           "\x5D (Zstandard)\0\x5F (XZ)\0\x62 (PPMd)\0";

// "9 (Deflate64)", or the bare number of a method the table does not name.
void PrintMethod(uint16_t number) {
    PrintText(FormatNumber(number));
    for (const char* at = MethodNames; *at;) {
        bool named = uint8_t(*at++) == number;
        if (named) PrintText(at);
        while (*at++) {
        }
    }
    PrintText(", which this extractor does not know");
}

void WaitForKey() {
    PrintText(Text("Press any key to continue."));
    while (LengthOf(PollKey()) == 0) {
    }
    PrintLine(Text());
}

}  // namespace

void ProgramMain() {
    char path[LongestShownName + 64 + 1];
    Text own = ProgramPath();
    uint16_t length = LengthOf(own) < sizeof path - 1 ? LengthOf(own) : uint16_t(sizeof path - 1);
    for (uint16_t i = 0; i < length; ++i) path[i] = char(own[i]);
    path[length] = 0;
    own = Text();
    char entry[LongestShownName + 1];
    uint16_t method;
    Failure failure = ExtractArchive(path, entry, method);
    if (failure == Extracted) EndProgram(0);
    PrintText(Text("QXUNZIP: "));
    if (entry[0]) {
        PrintText(Text(entry));
        PrintText(Text(failure == OtherRelease || failure == Encrypted || failure == SplitPart ? " " : ": "));
    }
    PrintText(Text(Reasons[failure]));
    if (failure == Unsupported) PrintMethod(method);
    EndLine();
    WaitForKey();
    EndProgram(failure);
}
