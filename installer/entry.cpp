// entry.cpp: the main routine up to the choice of run, and the routines both runs share.
#include "installer/installer.h"

Text Answer;
Text SourceDrive;

void MainRoutine() {
    LoadConfig();
    EndProgram();
}
