// install_run.cpp: the installation from the distribution disks into the target directory.
#include "installer/installer.h"
#include "installer/target_place.h"
#include "rules/answer_numbers.h"
#include "rules/archive_name.h"
#include "rules/target_path.h"

namespace {

const char ErrorLead[] = " ERROR!  ";   // leads every line that says why the run stops or waits
const char FormMessage[] = "Enter DRIVE\\FILENAME.  Ex: C:\\DIR";
const char ReasonIndent[] = " ";

const char ConfirmQuestion[] = " IS THIS CORRECT?  <Y/N> - ";
const char Yes[] = "Y";

const char Canceled[] = "Canceled!";
const char SpaceMessage[] = "Disk invalid or requires ";
const char SpaceMessageEnd[] = "bytes to install!";

// The request stands between blank lines, held in its texts.
const char InsertDisk[] = "\r\nInsert DISK ";
const char InsertDiskEnd[] = "then press ENTER.\r\n";
const char NotOnDisk[] = " is not on this disk.";   // behind the archive as the command names it
constexpr uint8_t EnterKey = 13, EscapeKey = 27, CtrlC = 3;

const char CopyCommand[] = "COPY ";
const char AllFiles[] = "*.* ";            // behind the source directory, before the target
const char SourceRoot[] = ":\\";
const char EnterMessage[] = "Cannot change to ";   // the target path follows
const char WriteMessage[] = "Cannot write to ";    // the target path follows
const char RemoveMessage[] = "Cannot remove ";     // the probe's path follows
const char TargetInSource[] = "The target lies where the files come from.";
const char TargetOnSourceDrive[] = "The target is on the drive of the disks.";
const char NotArrivedMessage[] = "Not copied whole:";   // the names follow, one a line
constexpr uint16_t NamesShown = 4;
const char MoreLead[] = " and ";   // the count of the other names follows
const char MoreEnd[] = "more.";

// Why the interpreter could not be started, by RunError: the line behind ErrorLead.
struct StartFailure {
    int16_t code;
    const char* line;
};
const StartFailure StartFailures[] = {
    {ErrorNoComspec, "COMSPEC is not set: no command interpreter to run."},
    {ErrorCommandTooLong, "Command line too long for the command interpreter."},
    {2, "Command interpreter not found."},
    {3, "Command interpreter not found."},
    {8, "Not enough memory for the command interpreter."},
};
const char OtherStartFailure[] = "DOS error ";   // the code follows
const char OtherStartFailureEnd[] = "starting the command interpreter.";

// A program archive's end, each behind its file's path.
const char ArchiveCutShort[] = " is cut short.";
const char ArchiveNotStarted[] = " could not be started: ";   // the reason follows
const StartFailure ArchiveStartFailures[] = {
    {8, "not enough memory."},
    {11, "DOS cannot load it."},
};
const char ArchiveEndCode[] = " ended with code ";   // the code and a dot follow
const char ArchiveStopped[] = " was stopped.";
const char NothingArrived[] = "Nothing arrived from ";   // the archive and a dot follow
const char Dot[] = ".";

const char Completed[] = "Completed!";
const char CarriageReturn[] = "\r";
constexpr uint16_t RootLength = 3;   // "C:\"

Text driveSpec;
// Where the program file stands ("A:\"), what the copy takes its files from; empty when DOS does
// not say, and the copy takes the current directory.
Text sourceDirectory;
Text archive;           // the program file of the archive on the disk in the drive

bool IsYes(const Text& t) { return CompareText(t, Yes) == 0; }
bool CopiesDisks() { return LengthOf(Config[ArchiveName]) == 0; }

Text DirectoryOf(const Text& path) {
    uint16_t end = LengthOf(path);
    while (end > 0 && path[end - 1] != '\\') --end;
    return LeftOf(path, end);
}

Text CopyCommandText() { return Concat(Concat(Concat(CopyCommand, sourceDirectory), AllFiles), TypedTarget); }

// The run is canceled: the status, then the lead of the line that says why, for the caller to finish.
void StartCancelReason() {
    ShowStatus(Canceled);
    PrintText(ErrorLead);
}

[[noreturn]] void Cancel(const char* reason) {
    StartCancelReason();
    PrintLine(reason);
    EndProgram(0);
}

// A driver's device answers to a name no list holds (EMMXXXX0): DOS tells, at each level of the path.
bool NamesDevice() {
    for (uint16_t end = RootLength + 1; end <= LengthOf(TypedTarget); ++end) {
        if (end < LengthOf(TypedTarget) && TypedTarget[end] != '\\') continue;
        Text level = Concat(LeftOf(TypedTarget, end), CharOf(0));
        if (IsDeviceName(reinterpret_cast<const char*>(level.Bytes()))) return true;
    }
    return false;
}

void CheckForm() {
    // What the copy command leaves for the path; the archive's command does not hold it.
    uint16_t copyRest = uint16_t(sizeof CopyCommand - 1 + LengthOf(sourceDirectory) + sizeof AllFiles - 1);
    uint16_t room = !CopiesDisks()                ? CommandTextLimit
                    : copyRest < CommandTextLimit ? uint16_t(CommandTextLimit - copyRest)
                                                  : 0;
    PathFault fault = TargetPathFault(TypedTarget.Bytes(), LengthOf(TypedTarget), room);
    if (fault == PathFault::None && NamesDevice()) fault = PathFault::DeviceName;
    if (fault == PathFault::None) return;
    PrintText(ErrorLead);
    PrintLine(FormMessage);
    // The form message itself says what the form is.
    if (fault != PathFault::Form) {
        PrintText(ReasonIndent);
        PrintLine(PathFaultReason(fault));
    }
    EndProgram(0);
}

void Confirm() {
    PrintText(ConfirmQuestion);
    PrintLine(TypedTarget);
    if (IsYes(WaitKey())) return;
    EndLine();
    EndProgram(0);
}

void CheckSpace() {
    int32_t needed = ParseNumber(Config[SpaceNeeded]);
    if (needed <= FreeBytes(driveSpec)) return;
    StartCancelReason();
    PrintText(SpaceMessage);
    PrintNumber(needed);
    PrintLine(SpaceMessageEnd);
    EndProgram(0);
}

// The path as DOS resolves it, so that any spelling of one directory is one text: DOS's true name
// (or the path, where DOS 2 gives none), without the trailing dot DOS drops and not every true
// name loses (DOSBox's keeps it).
Text Resolved(const Text& path) {
    Text resolved = TrueName(path);
    if (LengthOf(resolved) == 0) resolved = path;
    uint16_t length = LengthOf(resolved);
    return LeftOf(resolved, uint16_t(resolved[uint16_t(length - 1)] == '.' ? length - 1 : length));
}

// The source directory as DOS resolves it: where the program stands, or the current directory
// where DOS does not say.
Text ResolvedSource() {
    uint16_t length = LengthOf(sourceDirectory);
    return Resolved(UpperOf(length == 0           ? CurrentDirectoryPath()
                            : length > RootLength ? LeftOf(sourceDirectory, uint16_t(length - 1))
                                                  : sourceDirectory));
}

// The directory the files come from is no place to install into: an archive would overwrite the
// disk's own files, a copy cut them to nothing. Nor is a removable drive the disks go into, whose
// disk is taken out with the target on it. A folder inside the source loses nothing: a copy takes
// the source's own files only, and an archive writes below the target only.
void CheckTargetIsApart() {
    Text source = ResolvedSource();
    Text target = Resolved(TypedTarget);
    if (CompareText(target, source) == 0) Cancel(TargetInSource);
    if (target[0] == source[0] && IsRemovable(source)) Cancel(TargetOnSourceDrive);
}

[[noreturn]] void CancelWithPath(const char* what, const Text& path) {
    StartCancelReason();
    PrintText(what);
    PrintLine(path);
    EndProgram(0);
}

// Names cannot tell a directory that DOS shows under two (SUBST, a second mount, JOIN, a network
// drive): a file made in the target and found where the files come from can.
void CheckTargetIsNotSource() {
    Text sources[2] = {LengthOf(sourceDirectory) ? sourceDirectory : CurrentDirectoryPath(),
                       Concat(SourceDrive, SourceRoot)};
    Text probe;
    switch (ProbePlace(TypedTarget, sources, CopiesDisks() ? 1 : 2, probe)) {
    case Place::Apart: return;
    case Place::Same: Cancel(TargetInSource);
    case Place::Unwritable: CancelWithPath(WriteMessage, TypedTarget);
    case Place::ProbeKept: CancelWithPath(RemoveMessage, probe);
    }
}

[[noreturn]] void CannotEnter() { CancelWithPath(EnterMessage, TypedTarget); }

// Each missing level in turn; one that exists already is fine.
void CreateTarget() {
    for (uint16_t i = RootLength; i < LengthOf(TypedTarget); ++i)
        if (TypedTarget[i] == '\\') MakeDir(LeftOf(TypedTarget, i));
    MakeDir(TypedTarget);
    EndLine();
}

// A copy into a file or a missing directory would overwrite the file or make one of the product's
// files, and an archive has nowhere to unpack: the run must find a directory there. A drive's root
// always is one.
void CheckTargetIsDirectory() {
    if (LengthOf(TypedTarget) == RootLength) return;
    DirectoryEntry entry;
    bool found = FindFirst(TypedTarget, DirectoryFile | HiddenFile | SystemFile, entry);
    if (!found || !(entry.attributes & DirectoryFile)) CannotEnter();
}

void PromptForDisk(int16_t disk) {
    Beep();
    PrintText(InsertDisk);
    PrintNumber(disk);
    PrintLine(InsertDiskEnd);
}

// The user who has lost the disk needs a way out at every ask: Enter looks, Esc or Ctrl-C cancels.
void AskForDisk(int16_t disk) {
    PromptForDisk(disk);
    for (;;) {
        uint8_t key = WaitKey()[0];
        if (key == EnterKey) return;
        if (key == EscapeKey || key == CtrlC) {
            ShowStatus(Canceled);
            EndProgram(0);
        }
    }
}

// Nothing of the disk arrives when the interpreter does not start: the run cannot go on to
// report the installation complete.
void RunOrCancel(const Text& command) {
    if (RunCommand(command)) return;
    StartCancelReason();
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

// The archive unpacks into the current directory, so it must not run anywhere but the target:
// an interpreter that did not change the drive leaves it to DOS.
void EnterTargetOrCancel() {
    if (!MakeCurrent(TypedTarget)) CannotEnter();
}

Text ArchiveCommand(int16_t disk, int16_t count) {
    uint8_t digits[LongestDiskNumber];
    Text number(digits, DiskNumberDigits(disk, count, digits));
    return Concat(Concat(Concat(SourceDrive, SourceRoot), Config[ArchiveName]), number);
}

// Why the disk in the drive is not the one to bring over (the line behind ErrorLead), or null.
const char* DiskFault(int16_t disk, int16_t count) {
    if (CopiesDisks()) return CopyDiskFault(disk, sourceDirectory);
    archive = ArchiveProgram(ArchiveCommand(disk, count));
    return LengthOf(archive) ? nullptr : NotOnDisk;
}

void WaitForDisk(int16_t disk, int16_t count) {
    if (disk > 1) AskForDisk(disk);
    for (const char* fault; (fault = DiskFault(disk, count)) != nullptr;) {
        if (disk == 1) ShowStatus(Canceled);
        PrintText(ErrorLead);
        if (fault == NotOnDisk) PrintText(ArchiveCommand(disk, count));
        PrintText(fault);
        if (fault == NotThisDisk) {
            PrintText(FormatNumber(disk));
            PrintText(Dot);
        }
        EndLine();
        if (disk == 1) EndProgram(0);
        AskForDisk(disk);
    }
}

Text TargetDirectory() { return LengthOf(TypedTarget) == RootLength ? TypedTarget : Concat(TypedTarget, "\\"); }

// A COPY that runs out of room or meets a bad sector tells only the screen: every file of the disk
// must stand in the target with its size.
void CheckArrived(bool more) {
    uint16_t missing;
    Text names;
    bool held = NotArrived(sourceDirectory, TargetDirectory(), more, NamesShown, names, missing);
    if (missing == 0 && !held) Cancel(TooManyFiles);
    if (missing == 0) return;
    StartCancelReason();
    PrintLine(NotArrivedMessage);
    PrintText(names);
    if (missing > NamesShown) {
        PrintText(MoreLead);
        PrintNumber(missing - NamesShown);
        PrintLine(MoreEnd);
    }
    EndProgram(0);
}

[[noreturn]] void ArchiveFailed(const char* what, const Text& detail, const char* end) {
    StartCancelReason();
    PrintText(archive);
    PrintText(what);
    PrintText(detail);
    PrintLine(end);
    EndProgram(0);
}

// A program archive is started by the installer itself, which then knows how it ended; a batch
// file needs the interpreter, whose end tells the batch's last command's where it hands it back.
uint16_t StartArchive(int16_t disk, int16_t count) {
    Text command = ArchiveCommand(disk, count);
    if (ProgramExtensionOf(archive.Bytes(), LengthOf(archive)) == BatchExtension) {
        RunOrCancel(command);
        return LastProgramEnd();
    }
    if (!ProgramIsWhole(archive)) ArchiveFailed(ArchiveCutShort, Text(), "");
    uint16_t end;
    if (!RunProgram(archive, ArgumentsOf(command), end)) {
        for (const StartFailure& failure : ArchiveStartFailures)
            if (failure.code == RunError) ArchiveFailed(ArchiveNotStarted, Text(), failure.line);
        ArchiveFailed(ArchiveNotStarted, Concat(OtherStartFailure, FormatNumber(RunError)), Dot);
    }
    return end;
}

// An archive that ends well but leaves the target as it was has brought nothing over.
void RunArchive(int16_t disk, int16_t count) {
    uint32_t before = DirectoryState(TargetDirectory());
    uint16_t end = StartArchive(disk, count);
    if (end > 0xFF) ArchiveFailed(ArchiveStopped, Text(), "");
    if (end != 0) ArchiveFailed(ArchiveEndCode, FormatNumber(end), Dot);
    if (DirectoryState(TargetDirectory()) != before) return;
    StartCancelReason();
    PrintText(NothingArrived);
    PrintText(archive);
    PrintLine(Dot);
    EndProgram(0);
}

void BringOverDisk(int16_t disk, int16_t count) {
    WaitForDisk(disk, count);
    if (CopiesDisks()) {
        RunOrCancel(CopyCommandText());
        return CheckArrived(disk < count);
    }
    RunOrCancel(driveSpec);
    EnterTargetOrCancel();
    RunArchive(disk, count);
}

void ReportCompletion() {
    ShowStatus(Completed);
    PrintLine(Config[CompletionMessage]);
    EndLine();
    EndLine();
}

// The installation is complete: a failure here is the interpreter's to show.
void StayInTarget() {
    if (!IsYes(Config[ExitInTarget])) return;
    RunCommand(driveSpec);
    MakeCurrent(TypedTarget);
}

void LeaveKeys() {
    Text keys = Config[StuffText];
    if (IsYes(Config[ExecuteStuff])) keys = Concat(keys, CarriageReturn);
    if (LengthOf(keys) > 0) StuffKeys(keys);
}

}  // namespace

void InstallRun() {
    driveSpec = LeftOf(TypedTarget, 2);
    sourceDirectory = DirectoryOf(ProgramPath());
    CheckForm();
    Confirm();
    CheckSpace();
    int16_t count = DiskCountOf(ParseNumber(Config[DiskCount]));
    CheckTargetIsApart();
    CreateTarget();
    CheckTargetIsDirectory();
    CheckTargetIsNotSource();
    if (CopiesDisks()) LearnRelease(sourceDirectory);
    for (int32_t disk = 1; disk <= count; ++disk) BringOverDisk(int16_t(disk), count);   // 32767 does not wrap
    ReportCompletion();
    StayInTarget();
    LeaveKeys();
    EndProgram(0);
}

void ReleaseInstallRunState() {
    ReleaseText(driveSpec);
    ReleaseText(sourceDirectory);
    ReleaseText(archive);
}
