// check.cpp: the check command: only what the installation run would refuse or misread in the
// values of INSTALL.COM (or of the INSTALL.COM on an image); exit 0 when nothing, 1 otherwise.
#include <iostream>

#include "tools/qxconf/qxconf.h"

namespace {

struct CheckRequest {
    std::string program;
};

Outcome Check(const CheckRequest& r) {
    Outcome shown = Shown(r.program);
    Json problems = Json::array();
    for (const auto& [name, field] : shown.data["fields"].items())
        for (const auto& problem : field["problems"]) problems.push_back(problem);
    return {{{"file", shown.data["file"]}, {"problems", problems}}, shown.status};
}

void PrintCheck(const Json& data) {
    std::string file = data["file"];
    for (const auto& problem : data["problems"]) std::cout << file << ": " << problem.get<std::string>() << "\n";
    if (data["problems"].empty()) std::cout << file << ": every value is one the installation run takes as meant\n";
}

std::function<Outcome()> Define(CLI::App& command) {
    auto r = std::make_shared<CheckRequest>();
    command.add_option("INSTALL.COM", r->program, "the program file, or a floppy image with INSTALL.COM in its root")->required();
    return [r] { return Check(*r); };
}

}  // namespace

const Command CheckCommand = {"check",
                              "prints only what the installation run would refuse or misread; exit 0 when nothing, 1 otherwise",
                              Define, PrintCheck};
