// setup_run.cpp: the distributor's ten answers, written into the program file's configuration area.
#include "installer/installer.h"
#include "rules/answer_numbers.h"
#include "rules/archive_name.h"
#include "rules/config_codec.h"
#include "rules/target_path.h"

namespace {

// Why an answer the installation run could not use as meant is asked again, the line behind
// "Not stored: "; nullptr when it can. It is given the answer's bytes, which its field holds.
using Check = const char* (*)(const uint8_t* answer, uint16_t length);

struct Question {
    const char* prompt;
    Check check;
    Field field;
    bool answerOnNextLine;     // the prompt ends its line
    bool onlyAfterKeystrokes;  // asked only when StuffText has just been answered non-empty
    bool againFromKeystrokes;  // a refusal asks again from the StuffText question, not this one
};

const char NotStored[] = "Not stored: ";
const char PathTooManyKeys[] = "the path has more keystrokes than the " CONFIG_DIGITS(TYPE_AHEAD_KEYS) " the keyboard holds.";
const char StuffTooManyKeys[] = "with the Enter asked for, more keystrokes than the " CONFIG_DIGITS(TYPE_AHEAD_KEYS) " it holds.";

// The path the entry screen will offer, typed into the keyboard: the run's rule, and room for it.
const char* DefaultPathCheck(const uint8_t*, uint16_t) {
    Text path = UpperOf(Config[DefaultPath]);
    PathFault fault = DefaultPathFault(path.Bytes(), LengthOf(path), CommandTextLimit);
    if (fault != PathFault::None) return PathFaultReason(fault);
    return KeystrokeCount(path.Bytes(), LengthOf(path)) > TypeAheadKeys ? PathTooManyKeys : nullptr;
}

// Either case asks for Enter: the answer is stored upper-cased.
const char* StuffCheck(const uint8_t*, uint16_t) {
    const Text& answer = Config[ExecuteStuff];
    bool enter = CompareText(answer, "Y") == 0 || CompareText(answer, "y") == 0;
    const Text& keys = Config[StuffText];
    return LeftKeystrokes(keys.Bytes(), LengthOf(keys), enter) > TypeAheadKeys ? StuffTooManyKeys : nullptr;
}

// The disk count, asked before, decides whether each disk's archive carries its number.
const char* ArchiveNameCheck(const uint8_t*, uint16_t) {
    Text name = UpperOf(Config[ArchiveName]);
    return ArchiveFaultReason(CheckArchiveName(name.Bytes(), LengthOf(name), DiskCountOf(ParseNumber(Config[DiskCount]))));
}

constexpr Question Questions[] = {
    {"Enter install completion message:", nullptr, CompletionMessage, true, false, false},
    {"Enter default prompt: ", DefaultPathCheck, DefaultPath, false, false, false},
    {"Number of disks: ", DiskCountFault, DiskCount, false, false, false},
    {"Exit in installation directory? <Y/N> ", nullptr, ExitInTarget, false, false, false},
    {"Stuff keyboard buffer with: ", nullptr, StuffText, false, false, false},
    {"Execute buffer? <Y/N> ", StuffCheck, ExecuteStuff, false, true, true},
    {"If executable archive enter filename: ", ArchiveNameCheck, ArchiveName, false, false, false},
    {"Disk space needed to install: ", SpaceNeededFault, SpaceNeeded, false, false, false},
    {"Background color: ", ColourFault, ScreenColor, false, false, false},
    {"Hi-lite color: ", ColourFault, HiliteColor, false, false, false},
};
constexpr uint8_t StuffQuestion = 4;
static_assert(Questions[StuffQuestion].field == StuffText, "the question asked again for keystrokes");
constexpr uint8_t QuestionCount = sizeof Questions / sizeof Questions[0];

// DOS ends the program at a Ctrl-C typed into line input; where DOS stores it instead (DOSBox 0.74),
// setup ends the same way, nothing written.
constexpr uint8_t CtrlC = 0x03;

const char UnstorableReason[] = "an answer cannot hold \", \xB3 or a control key. Please answer again.";
const char TooLongReason[] = "the answers hold more than " CONFIG_DIGITS(CONFIG_ANSWERS_MOST) " characters. Please answer again.";
const char DoneStatus[] = "Setup Completed!";
const char FailedStatus[] = "Setup Failed!";
const char CanceledStatus[] = "Setup Canceled!";

// Where DOS 2 records no path for the program: its file in the current directory, if that is the
// file it was loaded from.
const char Dos2ProgramFile[] = "INSTALL.COM";

// Why nothing or not all was written: the text before the file's name and the one after it, which
// holds the line end between its two lines.
struct Failure {
    const char* lead;
    const char* rest;
};
const Failure NotFound = {
    "Nothing was written to ",
    ". It must be writable, smaller than 64 KB,\r\n"
    "and hold its configuration block in its last " CONFIG_DIGITS(CONFIG_WINDOW) " bytes."};
const Failure NotOwn = {
    "Nothing was written to ",
    ", which is not this program:\r\n"
    "under DOS 2, start setup in the directory that holds its INSTALL.COM."};
const Failure NotKept = {
    "The new configuration did not arrive whole in ",
    ".\r\nIs the disk write-protected? Please run setup again."};

void Refuse(const char* reason) {
    PrintText(NotStored);
    PrintLine(reason);
}

void EndAtCtrlC(const Text& answer) {
    for (uint16_t i = 0; i < LengthOf(answer); ++i) {
        if (answer[i] != CtrlC) continue;
        ShowStatus(CanceledStatus);
        EndProgram(0);
    }
}

bool Storable(const Text& answer) {
    for (uint16_t i = 0; i < LengthOf(answer); ++i)
        if (StoredByteFault(answer[i]) != StoreFault::None) return false;
    return true;
}

// The answer is read into its field; false, after the line saying why, when it is asked again.
// A refused answer gives the field back its value from before: a question skipped on the way
// back (Execute buffer, once the keystrokes are taken back) must not store what was refused.
bool Ask(const Question& q) {
    if (q.answerOnNextLine)
        PrintLine(q.prompt);
    else
        PrintText(q.prompt);
    Text before(static_cast<Text&&>(Config[q.field]));
    ReadLine(Config[q.field]);
    EndAtCtrlC(Config[q.field]);
    const Text& answer = Config[q.field];
    const char* refusal = !Storable(answer) ? UnstorableReason : q.check ? q.check(answer.Bytes(), LengthOf(answer)) : nullptr;
    if (!refusal) return true;
    Refuse(refusal);
    Config[q.field] = static_cast<Text&&>(before);
    return false;
}

// Asks the questions again until the composed text fits the configuration area.
Text AnswersComposed() {
    for (;;) {
        for (uint8_t i = 0; i < QuestionCount;) {
            const Question& q = Questions[i];
            bool asked = !q.onlyAfterKeystrokes || LengthOf(Config[StuffText]) != 0;
            if (!asked || Ask(q))
                ++i;
            else if (q.againFromKeystrokes)
                i = StuffQuestion;
        }
        Text composed = ComposeConfig(Config);
        if (LengthOf(composed) <= ConfigAreaSize) return composed;
        Refuse(TooLongReason);
    }
}

}  // namespace

// The program patches the file it was started from, not whichever INSTALL.COM stands in the
// current directory; where DOS does not say which (DOS 2), the current directory's is its own only
// when its configuration block holds the bytes the program was loaded with, which it keeps as
// loaded. What was written is read back from the file: a disk that takes a write and keeps nothing
// (a write-protected image) must not pass as written.
void SetupRun() {
    EndLine();
    Text composed = AnswersComposed();
    Text program = ProgramPath();
    bool pathless = LengthOf(program) == 0;
    if (pathless) program = Dos2ProgramFile;
    bool found = FindMarker(program);
    bool own = found && (!pathless || FoundOwnBlock());
    bool kept = own && WritePatch(composed);
    ClosePatch();
    if (kept) {
        ShowStatus(DoneStatus);
    } else {
        const Failure& failure = !found ? NotFound : !own ? NotOwn : NotKept;
        ShowStatus(FailedStatus);
        PrintText(failure.lead);
        PrintText(program);
        PrintLine(failure.rest);
    }
    EndProgram(0);
}
