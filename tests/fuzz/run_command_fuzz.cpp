// Fuzz target: RunCommand over arbitrary command texts and environments: the tail DOS receives is
// the text behind " /C " with its carriage return and at most 127 bytes, the interpreter is the
// first COMSPEC, a command within the limits always runs, and a refusal always leaves a code.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "fuzz.h"
#include "platform/sim/services.h"

namespace {

const std::string Interpreter = "C:\\COMMAND.COM";
constexpr size_t PathAndTailSize = 384;
constexpr uint8_t LongestTail = 126;   // behind the length byte, the carriage return not counted

// What a started program leaves: the memory block it keeps, which EXEC needs to find memory to
// load into.
struct Started {
    uint16_t paragraphs;
};

const Started& StartedProgram() {
    static const Started started = [] {
        sim::NextRun() = fuzz::InstallerMachine();
        sim::NextRun().keys = {0x1C0D, 'n'};   // the default path, then no at the confirmation
        sim::Reset();
        try {
            ProgramEntry(sim::PspSegment);
        } catch (const sim::Ended&) {
        }
        return Started{sim::Machine().memoryBlockParagraphs};
    }();
    return started;
}

std::string Variable(FuzzedDataProvider& in) {
    std::string name;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: name = "COMSPEC="; break;
        case 1: name = in.PickValueInArray({"COMSPEC", "comspec=", "COMSPECX=", "COMSPE=", "PATH="}); break;
        default: name = in.ConsumeRandomLengthString(12); break;
    }
    std::string value = in.ConsumeBool() ? Interpreter : in.ConsumeRandomLengthString(420);
    std::string variable = name + value;
    variable.erase(std::remove(variable.begin(), variable.end(), '\0'), variable.end());
    return variable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Started& started = StartedProgram();

    FuzzedDataProvider in(data, size);
    sim::NextRun() = fuzz::InstallerMachine();
    sim::NextRun().environment.clear();
    for (int n = in.ConsumeIntegralInRange<int>(0, 5); n > 0; --n) sim::NextRun().environment.push_back(Variable(in));
    sim::NextRun().programs[Interpreter] = [](const std::string&) {};
    const std::string command = in.ConsumeRandomLengthString(200);
    sim::Reset();
    sim::Machine().memoryBlockParagraphs = started.paragraphs;
    // No command may hold a text once it returns; measured after the reset, which frees what the
    // installer's globals held.
    const uint16_t textSpaceFree = TextSpaceFree();

    // The environment ends at its first empty string; the first COMSPEC in it names the interpreter.
    bool hasComspec = false;
    std::string comspec;
    for (const std::string& variable : sim::NextRun().environment) {
        if (variable.empty()) break;
        if (variable.compare(0, 8, "COMSPEC=") == 0) {
            hasComspec = true;
            comspec = variable.substr(8);
            break;
        }
    }

    RunError = 77;
    bool ran = false;
    try {
        ran = RunCommand(fuzz::Bytes(command));
    } catch (const sim::Aborted&) {
        std::fprintf(stderr, "the simulated DOS refused: %s\n", sim::Machine().abort);
        REQUIRE(!"EXEC got what DOS could not take");
    }

    const sim::State& s = sim::Machine();
    REQUIRE(TextSpaceFree() == textSpaceFree);
    REQUIRE(s.strayWrites == 0);
    REQUIRE(s.commandCount <= 1);
    size_t tailSize = command.empty() ? 2 : command.size() + 6;
    bool fits = command.size() <= CommandTextLimit && comspec.size() + 1 + tailSize <= PathAndTailSize;
    REQUIRE(ran == (RunError == 0));
    if (!hasComspec && command.size() <= CommandTextLimit) REQUIRE(RunError == ErrorNoComspec);
    if (hasComspec && fits) REQUIRE(s.commandCount == 1);
    if (s.commandCount == 0) {
        REQUIRE(RunError != 0);
        return 0;
    }

    const sim::CommandRun& run = s.commands[0];
    REQUIRE(hasComspec);
    REQUIRE(run.tail[0] <= LongestTail);
    std::string tail(reinterpret_cast<const char*>(run.tail), run.tail[0] + 2u);
    REQUIRE(tail == (command.empty() ? std::string("\0\r", 2) : char(command.size() + 4) + (" /C " + command) + "\r"));
    if (comspec.size() < sizeof run.path) REQUIRE(comspec == run.path);
    REQUIRE(RunError == int16_t(run.error));
    return 0;
}
