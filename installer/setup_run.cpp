// setup_run.cpp: the distributor's ten answers, written into the program file's configuration area.
#include "installer/installer.h"
#include "installer/target_path.h"

namespace {

// Why an answer the installation run could not use as meant is asked again, the line behind
// "Not stored: "; nullptr when it can.
using Check = const char* (*)();

struct Question {
    const char* prompt;
    Check check;
    Field field;
    bool answerOnNextLine;     // the prompt ends its line
    bool onlyAfterKeystrokes;  // asked only when StuffText has just been answered non-empty
    bool againFromKeystrokes;  // a refusal asks again from the StuffText question, not this one
};

const char NotStored[] = "Not stored: ";
const char PathTooManyKeys[] = "the path has more keystrokes than the 15 the keyboard holds.";
const char StuffTooManyKeys[] = "with the Enter asked for, more keystrokes than the 15 it holds.";

// An empty default leaves the prompt empty; any other must be one the run takes, whole.
const char* DefaultPathCheck() {
    Text path = UpperOf(Config[DefaultPath]);
    if (LengthOf(path) == 0) return nullptr;
    PathFault fault = TargetPathFault(path.Bytes(), LengthOf(path), CommandTextLimit);
    if (fault != PathFault::None) return PathFaultReason(fault);
    return LengthOf(path) > TypeAheadKeys ? PathTooManyKeys : nullptr;
}

// Storable answers hold no 00h, so each byte is one keystroke. Either case asks for Enter: the
// answer is stored upper-cased.
const char* StuffCheck() {
    const Text& answer = Config[ExecuteStuff];
    bool enter = CompareText(answer, "Y") == 0 || CompareText(answer, "y") == 0;
    return LengthOf(Config[StuffText]) + enter > TypeAheadKeys ? StuffTooManyKeys : nullptr;
}

constexpr Question Questions[] = {
    {"Enter install completion message:", nullptr, CompletionMessage, true, false, false},
    {"Enter default prompt: ", DefaultPathCheck, DefaultPath, false, false, false},
    {"Number of disks: ", nullptr, DiskCount, false, false, false},
    {"Exit in installation directory? <Y/N> ", nullptr, ExitInTarget, false, false, false},
    {"Stuff keyboard buffer with: ", nullptr, StuffText, false, false, false},
    {"Execute buffer? <Y/N> ", StuffCheck, ExecuteStuff, false, true, true},
    {"If executable archive enter filename: ", nullptr, ArchiveName, false, false, false},
    {"Disk space needed to install: ", nullptr, SpaceNeeded, false, false, false},
    {"Background color: ", nullptr, ScreenColor, false, false, false},
    {"Hi-lite color: ", nullptr, HiliteColor, false, false, false},
};
constexpr uint8_t StuffQuestion = 4;
static_assert(Questions[StuffQuestion].field == StuffText, "the question asked again for keystrokes");
constexpr uint8_t QuestionCount = sizeof Questions / sizeof Questions[0];

// Bytes that, read back at the next start, would end the quoted configuration item or its record
// early, or split a field in two.
constexpr uint8_t UnstorableBytes[] = {'"', FieldSeparator, 0};

const char UnstorableReason[] = "an answer cannot hold \", \xB3 or a 00h byte. Please answer again.";
const char TooLongReason[] = "the answers hold more than 120 characters. Please answer again.";
const char DoneStatus[] = "Setup Completed!";
const char FailedStatus[] = "Setup Failed!";

// Two lines each, the line end between them held in the text: one print for both.
const char NotFoundReason[] =
    "Nothing was written. INSTALL.COM must be in the current directory, writable,\r\n"
    "smaller than 64 KB, and hold its configuration block in its last " CONFIG_DIGITS(CONFIG_WINDOW) " bytes.";
const char ShortWriteReason[] =
    "The new configuration could not be written completely to INSTALL.COM.\r\n"
    "Please run setup again.";

void Refuse(const char* reason) {
    PrintText(NotStored);
    PrintLine(reason);
}

bool Storable(const Text& answer) {
    for (uint16_t i = 0; i < answer.Length(); ++i)
        for (uint8_t refused : UnstorableBytes)
            if (answer[i] == refused) return false;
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
    const char* refusal = !Storable(Config[q.field]) ? UnstorableReason : q.check ? q.check() : nullptr;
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
            bool asked = !q.onlyAfterKeystrokes || Config[StuffText].Length() != 0;
            if (!asked || Ask(q))
                ++i;
            else if (q.againFromKeystrokes)
                i = StuffQuestion;
        }
        Text composed = ComposeConfig(Config);
        if (composed.Length() <= ConfigAreaSize) return composed;
        Refuse(TooLongReason);
    }
}

}  // namespace

void SetupRun() {
    EndLine();
    Text composed = AnswersComposed();
    static const char programFile[] = "INSTALL.COM";
    Text fileName(programFile, sizeof programFile);   // its 00h included
    Text searchText = Concat(CONFIG_MARKER_HEAD, CONFIG_MARKER_TAIL);
    bool found = FindMarker(fileName, searchText, MarkerWindow) == 0;
    bool written = found && WritePatch(composed);
    ClosePatch();
    if (written) {
        ShowStatus(DoneStatus);
    } else {
        ShowStatus(FailedStatus);
        PrintLine(found ? ShortWriteReason : NotFoundReason);
    }
    EndProgram(0);
}
