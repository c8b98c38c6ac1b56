// startup.cpp: the host build's end of start-up: the pages of what the program marks STARTUP and
// STARTUP_CONSTANT (laid out by platform/sim/layout.ld) are taken away, so that a later call into
// that code or read of those constants stops the run with the name of what it reached.
#include <cxxabi.h>
#include <elf.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/sim/services.h"

extern "C" char __startup_text_start[], __startup_text_end[], __startup_rodata_start[], __startup_rodata_end[];

namespace sim {
namespace {

struct StartupPages {
    char* start;
    char* end;
    int protection;     // while the program starts
    const char* what;   // what a use after the end reached
};
const StartupPages Pages[] = {
    {__startup_text_start, __startup_text_end, PROT_READ | PROT_EXEC, "start-up code called"},
    {__startup_rodata_start, __startup_rodata_end, PROT_READ, "start-up constant read"},
};

bool discarded;
struct sigaction previous;

void Protect(bool away) {
    for (const StartupPages& p : Pages) {
        if (p.end == p.start) continue;
        if (mprotect(p.start, size_t(p.end - p.start), away ? PROT_NONE : p.protection) != 0) {
            std::perror("simulated PC: the start-up pages");
            std::abort();
        }
    }
    discarded = away;
}

std::string Demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 ? plain : name;
    std::free(plain);
    return result;
}

// The function or object of this program that holds `address`, by the program file's own symbol
// table; its address in hex where the file has none.
std::string SymbolAt(const char* address) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const uintptr_t linked = uintptr_t(address) - (getauxval(AT_ENTRY) - header.e_entry);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header.e_shoff);
    for (uint16_t i = 0; image.size() >= sizeof header && i < header.e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB) continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const char* names = image.data() + sections[sections[i].sh_link].sh_offset;
        for (size_t j = 0; j < sections[i].sh_size / sizeof(Elf64_Sym); ++j)
            if (linked >= symbols[j].st_value && linked < symbols[j].st_value + symbols[j].st_size)
                return Demangled(names + symbols[j].st_name);
    }
    char hex[24];
    std::snprintf(hex, sizeof hex, "%p", static_cast<const void*>(address));
    return hex;
}

// A fault on the start-up pages once they are gone stops the run loudly; any other fault goes, as
// the same fault again, to the handler that was there before.
void Trapped(int signal, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    for (const StartupPages& p : Pages) {
        if (!discarded || at < p.start || at >= p.end) continue;
        std::snprintf(Machine().abort, sizeof Machine().abort, "%s after EndStartup: %s", p.what, SymbolAt(at).c_str());
        std::fprintf(stderr, "simulated PC: %s\n", Machine().abort);
        std::abort();
    }
    sigaction(signal, &previous, nullptr);
}

}  // namespace

void RestoreStartup() {
    if (discarded) Protect(false);
}

}  // namespace sim

void DiscardStartup() {
    static bool trapping = false;
    if (!trapping) {
        struct sigaction trap {};
        trap.sa_sigaction = sim::Trapped;
        trap.sa_flags = SA_SIGINFO;
        sigemptyset(&trap.sa_mask);
        sigaction(SIGSEGV, &trap, &sim::previous);
        trapping = true;
    }
    sim::Protect(true);
}
