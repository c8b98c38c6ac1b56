// install_run.cpp: the installation from the distribution disks into the target directory.
#include "installer/installer.h"

// Not built yet: ends the program without installing anything.
void InstallRun() { EndProgram(); }
