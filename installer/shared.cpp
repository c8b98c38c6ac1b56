// shared.cpp: the two routines both runs use, apart from the entry that calls the runs: the
// status line they end with and the wait for one key.
#include "installer/installer.h"

void ShowStatus(const char* status) {
    PrintText("\r\nInstallation ");   // behind a blank line
    PrintLine(status);
    EndLine();
}

Text WaitKey() {
    for (;;) {
        Text key = PollKey();
        if (LengthOf(key) > 0) return UpperOf(key);
    }
}
