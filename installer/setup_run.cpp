// setup_run.cpp: the distributor's ten answers, written into the program file's configuration area.
#include "installer/installer.h"

// Not built yet: ends the program without asking anything.
void SetupRun() { EndProgram(); }
