// progress.cpp: the progress lines on standard error, a bar rewritten in place while packing.
#include "tools/qxconf/support/progress.h"

#include <chrono>
#include <cstdio>

namespace {

bool enabled = false;
std::chrono::steady_clock::time_point started;
size_t packing = 0;   // the disk the bar stands at; 0 before packing and after it
std::string drawn;    // the bar as it stands, drawn again only when it changes
constexpr int BarWidth = 30;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }

// Ends the bar's line with the disk it stood at, which is full once the packer moves on.
void CloseBar(const char* how) {
    if (packing == 0) return;
    fprintf(stderr, "\r\033[Kdisk %zu %s (%.1f s)\n", packing, how, Seconds());
    packing = 0;
    drawn.clear();
}

}  // namespace

void EnableProgress(bool on) {
    enabled = on;
    started = std::chrono::steady_clock::now();
}

void TellPacking(const PackStep& step) {
    if (!enabled) return;
    if (packing != 0 && step.disk != packing) CloseBar("packed");
    packing = step.disk;
    int filled = step.total ? int(step.done * BarWidth / step.total) : BarWidth;
    char bar[160];
    snprintf(bar, sizeof bar, "packing disk %zu [%s%s] %3d%% %.40s", step.disk, std::string(size_t(filled), '#').c_str(),
             std::string(size_t(BarWidth - filled), '.').c_str(), step.total ? int(step.done * 100 / step.total) : 100, step.entry.c_str());
    if (drawn == bar) return;
    drawn = bar;
    fprintf(stderr, "\r\033[K%s", bar);
    fflush(stderr);
}

void ClearProgress() {
    if (!enabled || packing == 0) return;
    fprintf(stderr, "\r\033[K");
    packing = 0;
    drawn.clear();
}

void TellWritten(const std::string& image, size_t files) {
    if (!enabled) return;
    CloseBar("packed");
    fprintf(stderr, "%s written: %zu %s (%.1f s)\n", image.c_str(), files, files == 1 ? "file" : "files", Seconds());
}

void TellDone(const std::string& what) {
    if (!enabled) return;
    CloseBar("packed");
    fprintf(stderr, "%s in %.1f s\n", what.c_str(), Seconds());
}
