// set.cpp: the set command: changes the named values of INSTALL.COM and keeps the others; the
// file is replaced in one step, or left byte for byte as it was when any value is refused.
#include <iostream>

#include "tools/qxconf/qxconf.h"

namespace {

struct SetRequest {
    std::string program;
    std::vector<std::string> settings;
};

Outcome Set(const SetRequest& r) {
    Changes changes = ParseChanges(r.settings);
    ProgramFile file = LoadProgram(r.program);
    try {
        ApplyChanges(file, changes);
    } catch (ValuesRefusal& refusal) {
        for (Problem& problem : refusal.problems) problem.file = r.program;
        throw;
    }
    ReplaceFile(r.program, file.bytes);
    Values values = ReadConfiguration(file).values;
    Json changed = Json::object();
    for (const auto& change : changes) changed[FieldNames[change.first]] = JsonText(values[change.first]);
    return {{{"file", r.program}, {"changed", changed}}};
}

void PrintSet(const Json& data) {
    for (const auto& [name, value] : data["changed"].items())
        std::cout << data["file"].get<std::string>() << ": " << name << " = \"" << value.get<std::string>() << "\"\n";
}

std::function<Outcome()> Define(CLI::App& command) {
    auto r = std::make_shared<SetRequest>();
    command.add_option("INSTALL.COM", r->program, "the program file to change")->required();
    command.add_option("NAME=VALUE", r->settings, "the values to change; colours also by name, as show prints them")->required();
    return [r] { return Set(*r); };
}

}  // namespace

const Command SetCommand = {"set", "changes the named values of INSTALL.COM and keeps the others", Define, PrintSet};
