// install_run.cpp: the installation from the distribution disks into the target directory.
#include "installer/installer.h"

namespace {

const char FormMessage[] = " ERROR!  Enter DRIVE\\FILENAME.  Ex: C:\\DIR";
const char DriveAndRoot[] = ":\\";
// The interpreter takes these as redirection or a pipe: inside a command line the path would
// change what the command does.
const char CommandSpecials[] = "<>|";

const char ConfirmQuestion[] = " IS THIS CORRECT?  <Y/N> - ";
const char Yes[] = "Y";

const char Canceled[] = "Canceled!";
const char SpaceMessage[] = " ERROR!  Disk invalid or requires ";
const char SpaceMessageEnd[] = "bytes to install!";

const char InsertDisk[] = "Insert DISK ";
const char InsertDiskEnd[] = "then press ENTER.";

const char CopyCommand[] = "COPY *.* ";
constexpr uint16_t CopyPathLimit = CommandTextLimit - (sizeof CopyCommand - 1);
const char SourceRoot[] = ":\\";
const char EnterMessage[] = " ERROR!  Cannot change to ";   // the target path follows

// Why the interpreter could not be started, by RunError.
struct StartFailure {
    int16_t code;
    const char* line;
};
const StartFailure StartFailures[] = {
    {ErrorNoComspec, " ERROR!  COMSPEC is not set: no command interpreter to run."},
    {ErrorCommandTooLong, " ERROR!  Command line too long for the command interpreter."},
    {2, " ERROR!  Command interpreter not found."},
    {3, " ERROR!  Command interpreter not found."},
    {8, " ERROR!  Not enough memory for the command interpreter."},
};
const char OtherStartFailure[] = " ERROR!  DOS error ";   // the code follows
const char OtherStartFailureEnd[] = "starting the command interpreter.";

const char Completed[] = "Completed!";
constexpr int16_t CarriageReturn = 13;

Text driveSpec;

bool IsYes(const Text& t) { return CompareText(t, Yes) == 0; }
bool CopiesDisks() { return LengthOf(Config[ArchiveName]) == 0; }

bool HoldsCommandSpecial(const Text& path) {
    for (uint16_t i = 0; i < LengthOf(path); ++i)
        for (const char* c = CommandSpecials; *c; ++c)
            if (path[i] == uint8_t(*c)) return true;
    return false;
}

void CheckForm() {
    bool wellFormed = CompareText(MidOf(Answer, 2, 2), DriveAndRoot) == 0 && !HoldsCommandSpecial(Answer) &&
                      !(CopiesDisks() && LengthOf(Answer) > CopyPathLimit);
    if (wellFormed) return;
    PrintLine(FormMessage);
    EndProgram(0);
}

void Confirm() {
    PrintText(ConfirmQuestion);
    PrintLine(Answer);
    if (IsYes(WaitKey())) return;
    PrintLine(Text());
    EndProgram(0);
}

void CheckSpace() {
    int32_t needed = ParseNumber(Config[SpaceNeeded]);
    int32_t available;
    FreeBytes(driveSpec, available);
    if (needed <= available) return;
    ShowStatus(Canceled);
    PrintText(SpaceMessage);
    PrintNumber(needed);
    PrintLine(SpaceMessageEnd);
    EndProgram(0);
}

void CreateTarget() {
    MakeDir(Answer);
    PrintLine(Text());
}

int16_t DiskCountOf() {
    int16_t count = int16_t(ParseNumber(Config[DiskCount]));
    return count == 0 ? 1 : count;
}

void AskForDisk(int16_t disk) {
    Beep();
    PrintLine(Text());
    PrintText(InsertDisk);
    PrintNumber(disk);
    PrintLine(InsertDiskEnd);
    PrintLine(Text());
    WaitKey();
}

// Nothing of the disk arrives when the interpreter does not start: the run cannot go on to
// report the installation complete.
void RunOrCancel(const Text& command) {
    RunCommand(command);
    if (RunError == 0) return;
    ShowStatus(Canceled);
    for (const StartFailure& failure : StartFailures) {
        if (failure.code != RunError) continue;
        PrintLine(failure.line);
        EndProgram(0);
    }
    PrintText(OtherStartFailure);
    PrintNumber(RunError);
    PrintLine(OtherStartFailureEnd);
    EndProgram(0);
}

// The archive unpacks into the current directory, so it must not run anywhere but the target.
void EnterTargetOrCancel() {
    ChangeDir(Answer);
    if (RunError == 0) return;
    ShowStatus(Canceled);
    PrintText(EnterMessage);
    PrintLine(Answer);
    EndProgram(0);
}

Text ArchiveCommand(int16_t disk, int16_t count) {
    Text name = Config[ArchiveName];
    if (count > 1) name = Concat(name, FormatNumber(disk));
    return Concat(Concat(SourceDrive, SourceRoot), name);
}

void BringOverDisk(int16_t disk, int16_t count) {
    if (disk > 1) AskForDisk(disk);
    if (CopiesDisks()) return RunOrCancel(Concat(CopyCommand, Answer));
    RunOrCancel(driveSpec);
    EnterTargetOrCancel();
    RunOrCancel(ArchiveCommand(disk, count));
}

void ReportCompletion() {
    ShowStatus(Completed);
    PrintLine(Config[CompletionMessage]);
    PrintLine(Text());
    PrintLine(Text());
}

// The installation is complete: a failure here is the interpreter's to show.
void StayInTarget() {
    if (!IsYes(Config[ExitInTarget])) return;
    RunCommand(driveSpec);
    ChangeDir(Answer);
}

void LeaveKeys() {
    Text keys = Config[StuffText];
    if (IsYes(Config[ExecuteStuff])) keys = Concat(keys, CharOf(CarriageReturn));
    if (LengthOf(keys) > 0) StuffKeys(keys);
}

}  // namespace

void InstallRun() {
    driveSpec = LeftOf(Answer, 2);
    CheckForm();
    Confirm();
    CheckSpace();
    CreateTarget();
    int16_t count = DiskCountOf();
    for (int32_t disk = 1; disk <= count; ++disk) BringOverDisk(int16_t(disk), count);   // 32767 does not wrap
    ReportCompletion();
    StayInTarget();
    LeaveKeys();
    EndProgram(0);
}
