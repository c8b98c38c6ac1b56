// setup_run.cpp: the distributor's ten answers, written into the program file's configuration area.
#include "installer/installer.h"

namespace {

struct Question {
    const char* prompt;
    Field field;
    bool answerOnNextLine;     // the prompt ends its line
    bool onlyAfterKeystrokes;  // asked only when StuffText has just been answered non-empty
};

constexpr Question Questions[] = {
    {"Enter install completion message:", CompletionMessage, true, false},
    {"Enter default prompt: ", DefaultPath, false, false},
    {"Number of disks: ", DiskCount, false, false},
    {"Exit in installation directory? <Y/N> ", ExitInTarget, false, false},
    {"Stuff keyboard buffer with: ", StuffText, false, false},
    {"Execute buffer? <Y/N> ", ExecuteStuff, false, true},
    {"If executable archive enter filename: ", ArchiveName, false, false},
    {"Disk space needed to install: ", SpaceNeeded, false, false},
    {"Background color: ", ScreenColor, false, false},
    {"Hi-lite color: ", HiliteColor, false, false},
};

// Bytes that, read back at the next start, would end the quoted configuration item or its record
// early, or split a field in two.
constexpr uint8_t UnstorableBytes[] = {'"', FieldSeparator, 0};

const char UnstorableReason[] = "Not stored: an answer cannot hold \" or \xB3. Please answer again.";
const char TooLongReason[] = "Not stored: the answers hold more than 120 characters. Please answer again.";
const char DoneStatus[] = "Setup Completed!";
const char FailedStatus[] = "Setup Failed!";

struct Reason {
    const char* lines[2];
};
const Reason NotFoundReason = {{
    "Nothing was written. INSTALL.COM must be in the current directory, writable,",
    "smaller than 64 KB, and hold its configuration block in its last " CONFIG_DIGITS(CONFIG_WINDOW) " bytes.",
}};
const Reason ShortWriteReason = {{
    "The new configuration could not be written completely to INSTALL.COM.",
    "Please run setup again.",
}};

bool Storable(const Text& answer) {
    for (uint16_t i = 0; i < answer.Length(); ++i)
        for (uint8_t refused : UnstorableBytes)
            if (answer[i] == refused) return false;
    return true;
}

void Ask(const Question& q) {
    for (;;) {
        if (q.answerOnNextLine)
            PrintLine(q.prompt);
        else
            PrintText(q.prompt);
        ReadLine(Config[q.field]);
        if (Storable(Config[q.field])) return;
        PrintLine(UnstorableReason);
    }
}

// Asks the questions again until the composed text fits the configuration area.
Text AnswersComposed() {
    for (;;) {
        for (const Question& q : Questions)
            if (!q.onlyAfterKeystrokes || Config[StuffText].Length() != 0) Ask(q);
        Text composed = ComposeConfig(Config);
        if (composed.Length() <= ConfigAreaSize) return composed;
        PrintLine(TooLongReason);
    }
}

}  // namespace

void SetupRun() {
    PrintLine(Text());
    Text composed = AnswersComposed();
    Text fileName = Concat("INSTALL.COM", CharOf(0));
    Text searchText = Concat(CONFIG_MARKER_HEAD, CONFIG_MARKER_TAIL);
    bool found = FindMarker(fileName, searchText, MarkerWindow) == 0;
    bool written = found && WritePatch(composed);
    ClosePatch();
    if (written) {
        ShowStatus(DoneStatus);
    } else {
        ShowStatus(FailedStatus);
        for (const char* line : (found ? ShortWriteReason : NotFoundReason).lines) PrintLine(line);
    }
    EndProgram(0);
}
