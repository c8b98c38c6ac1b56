// extract_run.h: QXUNZIP run on the simulated PC for the extractor's tests, started with an
// archive as its own file on A: and C: current, and what it left on C:.
#pragma once
#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <string>

#include "extractor/extractor.h"
#include "folders.h"
#include "platform/sim/sim.h"
#include "runtime/internal.h"

namespace extract_run {

namespace fs = std::filesystem;

inline const std::string Prefix = "MZ" + std::string(500, '\0');   // where the extractor's code would be

// The extractor as the simulated PC takes it: no memory outside its segment, file writes on C: only,
// its work area and the read buffer over it (under DOS over its entry and what lies behind its
// image) uncleared.
inline sim::Guest Extractor() {
    sim::Guest guest;
    guest.mayWrite = [](const sim::FileWrite& w) { return w.path.rfind("C:\\", 0) == 0; };
    guest.programEnd = 0xF000;
    guest.uncleared = {sim::OverWorkArea()};
    return guest;
}

enum Exit { Done = 0, DamagedExit = 2, CrcExit = 3, FullExit = 4, CreateExit = 5, OutsideExit = 6, NotDosExit = 7, DeviceExit = 8, StartExit = 9, OtherReleaseExit = 11, AsideExit = 14 };

class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);   // the packer's local time and the simulated DOS clock agree
        tzset();
        sim::NextRun() = sim::Setup{};
        sim::NextRun().programPath = "A:\\QX.EXE";
        sim::NextRun().drives['A'].folder = a.path();
        sim::NextRun().drives['C'].folder = c.path();
        sim::NextRun().currentDrive = 'C';
        sim::NextRun().keys = {' '};   // for 'Press any key to continue.'
        sim::NextRun().guest = Extractor();
        sim::Reset();
        straysBefore_ = sim::StrayWritesSoFar();
    }
    void TearDown() override {
        EXPECT_EQ(sim::StrayWritesSoFar() - straysBefore_, 0u) << "a write outside the extractor's segment or off drive C:";
    }

    // Runs QXUNZIP with `archive` as its own file: its exit code, -1 when it did not end through DOS.
    int Extract(const std::string& archive) {
        a.Write("QX.EXE", archive);
        EXPECT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        return sim::Machine().ended ? sim::Machine().exitCode : -1;
    }

    std::map<std::string, std::string> Arrived() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(c.path()))
            files[fs::relative(entry.path(), c.path()).string() + (entry.is_directory() ? "/" : "")] =
                entry.is_directory() ? "" : folders::ReadFile(entry.path().string());
        return files;
    }

    folders::Folder a, c;

private:
    uint64_t straysBefore_ = 0;
};

}  // namespace extract_run
