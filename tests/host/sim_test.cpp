// sim_test.cpp: the simulated PC itself, where a fault of its own would hide one of the program's:
// the work area sharing its bytes with what lies over it, start-up code and constants gone once
// start-up ends, DOS's own devices against the name rule, a rename's answers, a run in this process.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "harness.h"
#include "platform/platform.h"
#include "rules/dos_name.h"
#include "runtime/internal.h"

namespace {

using harness::Folder;

// Storage a program holds only between the services that use the work area, as the extractor's
// read buffer is, and longer than the area as that one is.
OVER_WORK_AREA uint8_t overWorkArea[2 * ServiceAreaSize];
STARTUP_CONSTANT const char StartupGreeting[] = "only while starting";
STARTUP void StartupStore(volatile int* to, int value) { *to = value; }

// Reads that the compiler cannot take from the initializer, and a call it must make.
char GreetingsFirst() { return *static_cast<const volatile char*>(StartupGreeting); }
int Stored(int value) {
    volatile int to = 0;
    StartupStore(&to, value);
    return to;
}

constexpr uint8_t Filled = 0xA5;

class SimPcTest : public harness::SimTest {};

// The services that use the work area write over what lies on it, within the area's bytes; the
// others leave it alone, so that a program may hold a buffer there across their calls.
TEST_F(SimPcTest, WhatLiesOverTheWorkAreaIsWhatTheServicesUsingItWrite) {
    Folder c;
    harness::WorkOnDriveC(c, [](const sim::FileWrite&) { return true; });
    c.Write("FILE.TXT", "bytes of a file");
    struct Case {
        const char* service;
        std::function<void()> call;
        bool usesArea;
    } cases[] = {
        {"ProgramPath", [] { ProgramPath(); }, true},
        {"ReadLine", [] { harness::Type("TYPED\r"); Text line; ReadLine(line); }, true},
        {"TrueName", [] { TrueName(Text("C:\\FILE.TXT")); }, true},
        {"FindEntry", [] { DirectoryEntry entry; FindEntry(Text("C:\\FILE.TXT"), 0, entry); }, true},
        {"RunCommand, refused after it takes the area", [] { RunCommand(Text(std::string(CommandTextLimit + 1, 'X').c_str())); }, true},
        {"RunProgram, refused after it takes the area", [] { uint16_t end; RunProgram(Text("C:\\P.EXE"), Text(std::string(127, 'X').c_str()), end); }, true},
        {"FindFirst", [] { DirectoryEntry entry; FindFirst(Text("C:\\*.*"), 0, entry); }, false},
        {"a file's read and write", [] {
             uint16_t handle, read;
             uint8_t bytes[8];
             OpenFile("FILE.TXT", ReadWriteAccess, handle);
             ReadFile(handle, bytes, sizeof bytes, read);
             WriteFile(handle, bytes, read);
             CloseFile(handle);
         }, false},
        {"MakeDir", [] { MakeDir(Text("C:\\NEW")); }, false},
        {"FreeBytes", [] { FreeBytes(Text("C:")); }, false},
        {"CurrentDirectoryPath", [] { CurrentDirectoryPath(); }, false},
        {"IsDeviceName", [] { IsDeviceName("NUL"); }, false},
        {"PrintLine", [] { PrintLine("printed"); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.service);
        std::memset(overWorkArea, Filled, sizeof overWorkArea);
        k.call();
        auto untouched = [](const uint8_t* from, const uint8_t* to) { return std::all_of(from, to, [](uint8_t b) { return b == Filled; }); };
        EXPECT_EQ(!untouched(overWorkArea, overWorkArea + ServiceAreaSize), k.usesArea);
        EXPECT_TRUE(untouched(overWorkArea + ServiceAreaSize, overWorkArea + sizeof overWorkArea)) << "past the area's end";
    }
}

// The path ProgramPath leaves in the area is what the buffer over it then holds, byte for byte.
TEST_F(SimPcTest, TheBufferOverTheAreaHoldsTheAreasBytes) {
    sim::NextRun().programPath = "A:\\SUB\\INSTALL.COM";
    sim::Reset();
    std::memset(overWorkArea, Filled, sizeof overWorkArea);
    Text path = ProgramPath();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(overWorkArea), LengthOf(path)), "A:\\SUB\\INSTALL.COM");
    EXPECT_EQ(overWorkArea[LengthOf(path)], Filled);
}

// A check inside a child run, where a failed expectation would not reach the test: the run stops.
void Expect(bool holds) {
    if (!holds) sim::Abort("not as expected");
}

// Once start-up has ended, a call into its code or a read of its constants stops the run with the
// name of what it reached; before, and on the next machine, they are there.
TEST_F(SimPcTest, StartupCodeAndConstantsStopTheRunOnceStartupHasEnded) {
    struct Case {
        const char* use;
        std::function<void()> body;
        const char* stop;   // "" when the run goes on
    } cases[] = {
        {"a call before the end", [] { Expect(Stored(5) == 5); EndStartup(); }, ""},
        {"a read before the end", [] { Expect(GreetingsFirst() == 'o'); EndStartup(); }, ""},
        {"a call after the end", [] { EndStartup(); Stored(5); },
         "start-up code called after EndStartup: (anonymous namespace)::StartupStore(int volatile*, int)"},
        {"the run-time's own", [] { EndStartup(); ClearScreen(); }, "start-up code called after EndStartup: ClearScreen()"},
        {"a read after the end", [] { EndStartup(); GreetingsFirst(); },
         "start-up constant read after EndStartup: (anonymous namespace)::StartupGreeting"},
        {"the next machine's", [] { EndStartup(); sim::Reset(); Expect(Stored(GreetingsFirst()) == 'o'); }, ""},
        {"after a run in this process", [] { sim::RunHere([] { EndStartup(); }); Expect(Stored(GreetingsFirst()) == 'o'); }, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.use);
        const bool stops = *k.stop != 0;
        EXPECT_EQ(sim::Run(k.body), !stops) << sim::Machine().abort;
        if (stops) {
            EXPECT_NE(std::string(sim::Machine().abort).find(k.stop), std::string::npos) << sim::Machine().abort;
        } else {
            EXPECT_STREQ(sim::Machine().abort, "");
        }
    }
}

std::set<std::string> RuleDevices() {
    std::set<std::string> listed;
    for (const char* device = DeviceNames; *device; device += std::strlen(device) + 1) listed.insert(device);
    return listed;
}

// The name rule refuses each device some DOS has of its own, with or without an extension, and
// no other name: the simulated DOS keeps its own list, so a wrong list in the rule shows.
TEST(DeviceListTest, TheNameRuleListsEveryDeviceOfDosAndNoOther) {
    std::set<std::string> dos;
    for (const auto& [major, minor] : {std::pair<uint8_t, uint8_t>{2, 11}, {3, 20}, {3, 30}, {5, 0}, {6, 22}, {7, 10}})
        for (const std::string& device : sim::DosDevices(major, minor)) dos.insert(device);
    EXPECT_EQ(RuleDevices(), dos);
    for (const std::string& device : dos) {
        for (const std::string& name : {device, device + ".TXT"}) {
            EXPECT_EQ(DosNameFault(reinterpret_cast<const uint8_t*>(name.data()), uint16_t(name.size())), NameFault::Device) << name;
        }
    }
}

// What the simulated DOS answers as a device follows its version, as DOS's own list grew.
TEST_F(SimPcTest, TheDevicesOfDosAreThoseOfItsVersion) {
    Folder c;
    harness::WorkOnDriveC(c, nullptr);
    struct Case {
        uint8_t major, minor;
        const char* name;
        bool device;
    } cases[] = {
        {2, 11, "CLOCK$", true}, {2, 11, "LPT3.TXT", true}, {3, 20, "COM3", false}, {3, 30, "COM3", true},
        {3, 30, "C:\\SUB\\COM4.DAT", true}, {6, 22, "CONFIG$", false}, {7, 10, "CONFIG$", true}, {7, 10, "COM5", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.major) + "." + std::to_string(k.minor) + " " + k.name);
        sim::NextRun().dosMajor = k.major;
        sim::NextRun().dosMinor = k.minor;
        EXPECT_EQ(IsDeviceName(k.name), k.device);
    }
}

// INT 21h 56h's code, 0 when the rename was made.
uint16_t RenameCode(const char* from, const char* to) {
    Registers r{};
    r.ax = 0x5600;
    r.ds = r.es = DataSegment();
    r.dx = NearOffset(from);
    r.di = NearOffset(to);
    Interrupt(0x21, r);
    return r.carry ? r.ax : 0;
}

// A rename answers as DOS does: 2 for a missing file, 3 for a missing folder on either side, 5
// over an existing name, 17 onto another drive; a refused one leaves the drive as it was.
TEST_F(SimPcTest, ARenameAnswersWithDosCodes) {
    struct Case {
        const char* from;
        const char* to;
        uint16_t code;
    } cases[] = {
        {"A.TXT", "NEW.TXT", 0},
        {"SUB\\C.TXT", "MOVED.TXT", 0},   // into another folder of the drive
        {"NONE.TXT", "NEW.TXT", 2},
        {"NONE.TXT", "B.TXT", 2},         // the missing file before the taken name
        {"NODIR\\A.TXT", "NEW.TXT", 3},
        {"A.TXT", "NODIR\\A.TXT", 3},
        {"A.TXT", "B.TXT", 5},
        {"A.TXT", "SUB", 5},
        {"A.TXT", "D:\\A.TXT", 17},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.from) + " to " + k.to);
        Folder c, d;
        c.Write("A.TXT", "a");
        c.Write("B.TXT", "b");
        c.Write("SUB/C.TXT", "c");
        sim::NextRun().drives['D'].folder = d.path();
        harness::WorkOnDriveC(c, [](const sim::FileWrite&) { return true; });
        const auto before = harness::Contents(c.path());
        EXPECT_EQ(RenameCode(k.from, k.to), k.code);
        auto expected = before;
        if (k.code == 0) {
            auto host = [](std::string name) {
                std::replace(name.begin(), name.end(), '\\', '/');
                return name;
            };
            expected[host(k.to)] = expected[host(k.from)];
            expected.erase(host(k.from));
        }
        EXPECT_EQ(harness::Contents(c.path()), expected);
        EXPECT_TRUE(harness::Contents(d.path()).empty());
    }
}

// A run in this process of a program with no state to release: it ends through DOS, stops when the
// simulation cannot go on, or returns, and the test goes on in each case; what it leaves uncleared
// holds the pattern at its start.
TEST_F(SimPcTest, ARunInThisProcessNeedsNoReleaseOfState) {
    static uint8_t uncleared[16];
    struct Case {
        const char* run;
        void (*body)();
        bool ended;
        uint8_t exitCode;
        const char* abort;
        const char* output;
    } cases[] = {
        {"ends through DOS", [] { PrintText("ends"); EndProgram(3); }, true, 3, "", "ends"},
        {"stops the simulation", [] { sim::Abort("cannot go on"); }, false, 0, "cannot go on", ""},
        {"returns", [] { uncleared[0] = 1; PrintText("back"); }, false, 0, "", "back"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.run);
        sim::NextRun().guest = sim::Guest{};
        sim::NextRun().guest.uncleared = {{uncleared, sizeof uncleared}};
        std::memset(uncleared, 0, sizeof uncleared);
        sim::RunHere(k.body);
        EXPECT_EQ(sim::Machine().ended, k.ended);
        EXPECT_EQ(sim::Machine().exitCode, k.exitCode);
        EXPECT_STREQ(sim::Machine().abort, k.abort);
        EXPECT_EQ(sim::Output(), k.output);
        EXPECT_EQ(uncleared[sizeof uncleared - 1], sim::UnclearedPattern);
    }
}

}  // namespace
