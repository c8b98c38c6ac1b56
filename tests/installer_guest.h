// installer_guest.h: the installer as its host tests and fuzz targets put it on the simulated PC:
// the memory it may write, where its data and stack end, the one file area setup rewrites, the
// storage it leaves uncleared at start, and the release of its program-wide texts before it starts
// again in the same process.
#pragma once
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "installer/installer.h"
#include "platform/sim/sim.h"
#include "runtime/internal.h"

namespace installer_guest {

// The program's own file as DOS recorded its path (in capitals, as the simulated DOS names files),
// or where DOS 2 records none, an INSTALL.COM.
inline bool IsProgramFile(const std::string& path) {
    const sim::Setup& setup = sim::NextRun();
    if (setup.dosMajor >= 3 && !setup.programPath.empty()) {
        std::string program;
        for (char c : setup.programPath) program += char(std::toupper(static_cast<unsigned char>(c)));
        return path == program;
    }
    const std::string name = "\\INSTALL.COM";
    return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
}

// Inside the configuration area of the program's own file, where the packed program file places
// the block.
inline bool InsideConfigArea(const sim::FileWrite& w) {
    if (!IsProgramFile(w.path) || w.size < ConfigBlockFromEnd) return false;
    return sim::WritesWithin(w.size - ConfigBlockFromEnd + ConfigAreaOffset, ConfigAreaSize)(w);
}

// The installer's own storage as DOS starts it: no text held, the text space empty. A text still
// held here is a global the release missed: the poisoning behind it would corrupt it unseen.
inline void RestartInstaller() {
    ReleaseInstallerState();
    if (TextSpaceFree() != TextSpaceSize()) {
        std::fprintf(stderr, "installer_guest: %u bytes of texts still held at a restart\n",
                     unsigned(TextSpaceSize() - TextSpaceFree()));
        std::abort();
    }
    EmptyTextSpace();
}

inline sim::Guest Installer() {
    sim::Guest guest;
    guest.writableMemory = {
        {0x00090, 0x00093},   // the INT 24h vector
        {0x0041A, 0x0043D},   // keyboard head, tail and ring
        {0xB0000, 0xBFFFF},   // video memory
    };
    guest.mayWrite = InsideConfigArea;
    guest.programEnd = 0xC000;   // where the data and stack of a program of the real one's size end
    guest.releaseState = RestartInstaller;
    // Under DOS the text space's bytes are what the memory held, and the work area holds the
    // start-up code it lies over.
    guest.uncleared = {{ProgramTextSpace.bytes, ProgramTextSpace.size}, sim::OverWorkArea()};
    return guest;
}

}  // namespace installer_guest
