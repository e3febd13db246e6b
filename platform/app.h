#pragma once
// What a program knows about itself: its folder, its command line, and
// whether another copy of it is running.
#include <QString>

namespace platform {

// The program folder, where the suite's programs stand side by side: the
// folder of the running executable, or $PALIX_PROGRAM_DIR when set (tests).
QString ProgramFolder();

// The full path of the suite program "name" in the program folder.
QString ProgramPath(const QString& name);

// The command line after the program's name as one text, the arguments joined
// by single spaces (the programs split it themselves).
QString CommandLine();
// Sets the command line (programs call it from main; tests set their own).
void SetCommandLine(const QString& commandLine);
void SetCommandLine(int argc, char** argv);

// True when another copy of the program named programName is already running
// for this user. The first caller in a process claims the name for the
// lifetime of the process; the answer is fixed at that first call.
bool PrevInstance(const QString& programName);

// The runtime folder shared by this user's programs ($PALIX_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/palix, else a private folder in the temporary folder).
QString RuntimeFolder();

// A write past the process's file-size limit (RLIMIT_FSIZE) fails with its
// error, as on a full disk, and the program reports it, instead of the kernel
// ending the program with SIGXFSZ. Every program's start-up calls it
// (platform::widgets::Install does).
void FailWritesPastFileSizeLimit();

}  // namespace platform
