// main.cpp: qxconf, the distributor's tool: its commands come from one table, which also makes
// the help. Exit 0 done, 1 input refused (or, for show and check, a value that would be), 2 usage.
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "tools/qxconf/qxconf.h"
#include "tools/qxconf/release/release.h"
#include "tools/qxconf/support/dates.h"
#include "tools/qxconf/support/interrupt.h"
#include "tools/qxconf/support/progress.h"

extern const char QxconfCommit[];   // the git commit the tool is built from, or "unknown"

namespace {

const Command* const Commands[] = {&ShowCommand, &CheckCommand, &SetCommand, &DisksCommand, &BuildCommand, &TryCommand, &WebCommand};

const char Footer[] =
    "NAME is one of CompletionMessage DiskCount StuffText ExitInTarget ArchiveName SpaceNeeded\n"
    "ExecuteStuff ScreenColor HiliteColor DefaultPath. All but CompletionMessage are stored in\n"
    "capitals; the ten values hold at most " CONFIG_DIGITS(CONFIG_ANSWERS_MOST) " characters together.\n"
    "'qxconf help COMMAND' or 'qxconf COMMAND --help' tells one command's options;\n"
    "'qxconf help release' every key of a release file.\n"
    "Exit status: 0 done, 1 input refused (the reason is printed), 2 usage.";

// `help` and `help COMMAND` are the tool's and the command's --help.
std::vector<std::string> WithHelpAsOption(std::vector<std::string> arguments) {
    if (arguments.empty() || arguments[0] != "help") return arguments;
    arguments.erase(arguments.begin());
    arguments.push_back("--help");
    return arguments;
}

// Edits that turn one word into the other (Levenshtein), for the nearest command of a mistyped one.
size_t Edits(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The refusal of a first word that names no command, with the nearest command when one is near.
std::string UnknownCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty() || arguments[0][0] == '-') return "";
    const Command* nearest = nullptr;
    for (const Command* command : Commands) {
        if (arguments[0] == command->name) return "";
        if (Edits(arguments[0], command->name) <= 2 && (!nearest || Edits(arguments[0], command->name) < Edits(arguments[0], nearest->name)))
            nearest = command;
    }
    return "no command \"" + arguments[0] + "\"" + (nearest ? std::string("; did you mean ") + nearest->name + "?" : "");
}

// A refusal, a usage error or an interrupt: `status` the exit status, `word` its status in JSON,
// with the problems (the message alone, in no file, when none are given).
int Report(bool json, int status, const char* word, const std::string& message, std::vector<Problem> problems = {}) {
    ClearProgress();
    if (problems.empty()) problems.push_back({"", 0, message});
    if (json) std::cout << Dumped({{"status", word}, {"problems", Listed(problems)}}) << "\n";
    else std::cerr << "qxconf: " << message << (status == 2 ? "\nSee 'qxconf help'.\n" : "\n");
    return status;
}

int Usage(bool json, const std::string& message) { return Report(json, 2, "usage", message); }

[[noreturn]] void EndInterrupted(bool json, const Interrupted& e) {
    Report(json, 1, "interrupted", std::string(e.what()) + "; nothing it was writing is left behind");
    // The signal ends the process without the flush at exit: a pipe or a file still gets the status.
    std::cout.flush();
    EndByInterrupt(e);
}

}  // namespace

int main(int argc, char** argv) {
    DatesInUtc();
    CatchInterrupts();
    if (std::vector<std::string>(argv + 1, argv + argc) == std::vector<std::string>{"help", "release"}) {
        std::cout << ReleaseKeysHelp();
        return 0;
    }
    std::vector<std::string> arguments = WithHelpAsOption({argv + 1, argv + argc});
    CLI::App app{"qxconf: the distributor's tool for INSTALL.COM: shows, checks and sets its ten values, "
                 "and builds the floppy images of a release",
                 "qxconf"};
    app.set_version_flag("--version", std::string("qxconf " QXCONF_VERSION " (commit ") + QxconfCommit + ")");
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
    if (std::string unknown = UnknownCommand(arguments); !unknown.empty()) return Usage(json, unknown);
    std::reverse(arguments.begin(), arguments.end());   // CLI11 takes them last first
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(json, e.what());
    }
    for (const Bound& b : bound) {
        if (!b.cli->parsed()) continue;
        try {
            Outcome outcome = b.run();
            // A success says ok; a report of what would be refused (show, check, try) lists the problems.
            Json data = {{"status", outcome.status ? "problems" : "ok"}};
            data.update(outcome.data);
            if (json) std::cout << Dumped(data) << "\n";
            else b.command->print(outcome.data);
            return outcome.status;
        } catch (const Interrupted& e) {
            EndInterrupted(json, e);
        } catch (const UsageError& e) {
            return Usage(json, e.what());
        } catch (const std::exception& e) {
            // A failure of a call the signal cut short is the interrupt's, not a fault to report.
            if (int signal = InterruptCaught()) EndInterrupted(json, Interrupted(signal));
            const Refusal* refusal = dynamic_cast<const Refusal*>(&e);
            return Report(json, 1, "refused", e.what(), refusal ? refusal->problems : std::vector<Problem>());
        }
    }
    return Usage(json, "no command");
}
