// main.cpp: qxconf, the distributor's tool: its commands come from one table, which also makes
// the help. Exit 0 done, 1 input refused (or, for show and check, a value that would be), 2 usage.
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "tools/qxconf/dates.h"
#include "tools/qxconf/interrupt.h"
#include "tools/qxconf/progress.h"
#include "tools/qxconf/qxconf.h"

namespace {

const Command* const Commands[] = {&ShowCommand, &CheckCommand, &SetCommand, &DisksCommand, &BuildCommand, &TryCommand};

const char Footer[] =
    "NAME is one of CompletionMessage DiskCount StuffText ExitInTarget ArchiveName SpaceNeeded\n"
    "ExecuteStuff ScreenColor HiliteColor DefaultPath. All but CompletionMessage are stored in\n"
    "capitals; the ten values hold at most 120 characters together.\n"
    "'qxconf help COMMAND' or 'qxconf COMMAND --help' tells one command's options.\n"
    "Exit status: 0 done, 1 input refused (the reason is printed), 2 usage.";

// `help` and `help COMMAND` are the tool's and the command's --help.
std::vector<std::string> WithHelpAsOption(std::vector<std::string> arguments) {
    if (arguments.empty() || arguments[0] != "help") return arguments;
    arguments.erase(arguments.begin());
    arguments.push_back("--help");
    return arguments;
}

int Report(bool json, int status, const std::string& message) {
    ClearProgress();
    if (json) std::cout << Dumped({{"status", status}, {"error", message}}) << "\n";
    else std::cerr << "qxconf: " << message << (status == 2 ? "\nSee 'qxconf help'.\n" : "\n");
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    DatesInUtc();
    CatchInterrupts();
    std::vector<std::string> arguments = WithHelpAsOption({argv + 1, argv + argc});
    CLI::App app{"qxconf: the distributor's tool for INSTALL.COM: shows, checks and sets its ten values, "
                 "and builds the floppy images of a release",
                 "qxconf"};
    app.set_version_flag("--version", "qxconf " QXCONF_VERSION);
    app.require_subcommand(1);
    app.footer(Footer);
    struct Bound {
        const Command* command;
        CLI::App* cli;
        std::function<Outcome()> run;
    };
    std::vector<Bound> bound;
    for (const Command* command : Commands) {
        CLI::App* cli = app.add_subcommand(command->name, command->synopsis);
        cli->add_flag("--json", "prints the result, or the refusal, as JSON on standard output");
        bound.push_back({command, cli, command->define(*cli)});
    }
    // Known before parsing, so that a command line refused by the parser is answered in JSON too.
    bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
    EnableProgress(!json && isatty(2));
    std::reverse(arguments.begin(), arguments.end());   // CLI11 takes them last first
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Report(json, 2, e.what());
    }
    for (const Bound& b : bound) {
        if (!b.cli->parsed()) continue;
        try {
            Outcome outcome = b.run();
            if (json) std::cout << Dumped(outcome.data) << "\n";
            else b.command->print(outcome.data);
            return outcome.status;
        } catch (const Interrupted& e) {
            Report(json, 1, std::string(e.what()) + "; nothing it was writing is left behind");
            EndByInterrupt(e);
        } catch (const UsageError& e) {
            return Report(json, 2, e.what());
        } catch (const std::exception& e) {
            return Report(json, 1, e.what());
        }
    }
    return Report(json, 2, "no command");
}
