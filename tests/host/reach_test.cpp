// reach_test.cpp: the simulated DOS reaches the program's buffers whole, however long, and a buffer
// it could not serve stops the run instead of reaching other bytes.
#include <algorithm>
#include <numeric>

#include "harness.h"

namespace {

// Half of a 64 KB segment. As a 16-bit count this is 8000h, so it fits uint16_t but would turn
// negative if a step on the way took it as signed.
constexpr uint16_t Long = 32768;

class ReachTest : public harness::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        harness::WorkOnDriveC(drive, sim::WritesWithin(0, Long));
        // The values run 1, 2 and so on to 255, then 0 and 1 again, because uint8_t wraps.
        std::iota(bytes.begin(), bytes.end(), uint8_t(1));
        drive.Write("DATA.BIN", std::string(bytes.begin(), bytes.end()));
    }

    // Buffers handed out in earlier calls hold every window behind the long one.
    uint16_t LongBufferAmongOthers(const void* buffer) {
        // The order matters. The long buffer gets its offset first, the seven others follow, and
        // the 30h call then ends the DOS call they belong to. Asking for the long buffer again
        // must give the same offset, and that second request is the one the caller's next Call
        // uses.
        uint16_t offset = NearOffset(buffer);
        for (auto& other : others) NearOffset(other);
        Call(0x30, 0, 0, 0);
        EXPECT_EQ(NearOffset(buffer), offset);
        return offset;
    }

    // The function number goes into AH and al into AL, so 3Dh with access 1 gives AX = 3D01h. DS
    // and ES both get the data segment, because dx is an offset from NearOffset.
    static Registers Call(uint8_t function, uint16_t bx, uint16_t cx, uint16_t dx, uint8_t al = 0) {
        Registers r{};
        r.ax = uint16_t(function << 8 | al);
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.ds = r.es = DataSegment();
        Interrupt(0x21, r);
        return r;
    }

    static uint16_t Open(uint8_t access) {
        static const char name[] = "DATA.BIN";
        Registers r = Call(0x3D, 0, 0, NearOffset(name), access);
        EXPECT_FALSE(r.carry);
        // AX is the handle only when carry is clear, hence the check before it.
        return r.ax;
    }

    harness::Folder drive;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(Long);
    uint8_t others[7][16] = {};
};

TEST_F(ReachTest, LongBuffersReachDosWhole) {
    Registers printed = Call(0x40, sim::StandardOutput, 20000, LongBufferAmongOthers(bytes.data()));
    EXPECT_EQ(printed.ax, 20000);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of bytes.
    EXPECT_TRUE(sim::Output() == std::string(bytes.begin(), bytes.begin() + 20000));

    std::vector<uint8_t> read(Long);
    uint16_t handle = Open(0);
    Registers r = Call(0x3F, handle, Long, LongBufferAmongOthers(read.data()));
    EXPECT_EQ(r.ax, Long);
    EXPECT_TRUE(read == bytes);

    // Reversed, the contents differ from what SetUp stored, so a write that changed nothing fails
    // the comparison below.
    std::reverse(bytes.begin(), bytes.end());
    handle = Open(1);
    Registers written = Call(0x40, handle, Long, LongBufferAmongOthers(bytes.data()));
    EXPECT_EQ(written.ax, Long);
    EXPECT_TRUE(drive.Read("DATA.BIN") == std::string(bytes.begin(), bytes.end()));
}

TEST_F(ReachTest, WhatCannotBeServedStopsTheRun) {
    struct Case {
        const char* label;
        void (*call)(std::vector<uint8_t>& buffer, uint8_t (&other)[16]);
        std::string abort;
    } cases[] = {
        {"an offset where no buffer starts", [](std::vector<uint8_t>&, uint8_t(&)[16]) { Call(0x40, 1, 1, 0x2000); },
         "an offset in the program's segment where no buffer starts"},
        {"a buffer of this call in the way",
         [](std::vector<uint8_t>& buffer, uint8_t (&other)[16]) {
             // Both offsets are requested with no DOS call between them, so they belong to the
             // same call. LongBufferAmongOthers avoids this by making a call in between.
             uint16_t offset = NearOffset(buffer.data());
             NearOffset(other);
             Call(0x40, 1, Long, offset);
         },
         "two buffers of one DOS call overlap"},
        {"past the end of its segment",
         [](std::vector<uint8_t>&, uint8_t(&)[16]) {
             // Call would set DS to the data segment, so the registers are filled by hand. FF00h +
             // 200h = 10100h, which is 100h bytes beyond the segment's 10000h.
             Registers r{};
             r.ax = 0x4000;
             r.bx = 1;
             r.cx = 0x200;
             r.ds = 0x2000;
             r.dx = 0xFF00;
             Interrupt(0x21, r);
         },
         "runs past the end of its segment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A true result from Run does not mean that DOS served the call. The stop shows in the
        // abort text checked next.
        ASSERT_TRUE(sim::Run([&] { c.call(bytes, others[0]); }));
        EXPECT_NE(std::string(sim::Machine().abort).find(c.abort), std::string::npos) << sim::Machine().abort;
        // The calls write to handle 1, so empty output shows that no byte got out before the stop.
        EXPECT_EQ(sim::Output(), "");
    }
}

}  // namespace
