// Fuzz target: the typed-path rule reads only the path's bytes, accepts only what DOS can make and
// enter level by level, and lets the command room decide nothing but its own refusal.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz.h"
#include "rules/target_path.h"

namespace {

PathFault FaultOf(const std::vector<uint8_t>& path, uint16_t room) {
    return TargetPathFault(path.data(), uint16_t(path.size()), room);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    uint16_t room = in.ConsumeIntegral<uint16_t>();
    bool onC = in.ConsumeBool();
    std::string typed = in.ConsumeRemainingBytesAsString();
    if (onC) typed = "C:\\" + typed;
    // Exactly the path's bytes, on the heap: a read past them is a finding.
    std::vector<uint8_t> path(typed.begin(), typed.end());
    PathFault fault = FaultOf(path, room);
    REQUIRE((fault == PathFault::None) == (PathFaultReason(fault) == nullptr));

    PathFault roomless = FaultOf(path, 0xFFFF);
    REQUIRE(roomless != PathFault::TooLongForCommand);
    REQUIRE(fault == roomless || (fault == PathFault::TooLongForCommand && roomless == PathFault::None));
    if (roomless != PathFault::None) return 0;

    // What passes is a drive's root and 8.3 names of bytes DOS takes, 66 characters at most ...
    REQUIRE(path.size() >= 3 && path.size() <= 66 && path[0] >= 'A' && path[0] <= 'Z');
    for (size_t i = 2; i < path.size(); ++i) REQUIRE(path[i] >= 0x20 && path[i] != ' ' && path[i] != '+');
    REQUIRE(path.size() == 3 || path.back() != '\\');
    // ... and so is every level above it, which the run makes first.
    for (size_t i = path.size(); i-- > 3;)
        if (path[i] == '\\') REQUIRE(FaultOf(std::vector<uint8_t>(path.begin(), path.begin() + long(i)), 0xFFFF) == PathFault::None);
    return 0;
}
