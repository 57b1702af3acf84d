// Starting other programs: the program the desktop opens a document with,
// and starting a program on a document. Paths given and answered are the
// system's Windows form. Programs are started straight, never through a
// shell, so a path reaches the program as one argument whatever it holds.
#pragma once

#include <string>

#include "platform/win/win_types.h"

namespace win {

// Above 32 on success, as the system's callers test it.
constexpr HINSTANCE kShellStarted = 42;

// The program that opens file (relative to directory when it has no drive)
// by the desktop's default application for its type, into result
// (MAX_PATH bytes). 0 on any failure, result then empty.
HINSTANCE FindExecutable(const char* file, const char* directory, char* result);
// Starts file, a program, with parameters (a document's path, or empty for
// none) as its one argument, in directory (the program's folder when
// empty). Only no verb or "open". 0 on any failure.
HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters, const char* directory,
                       int showCommand);

// Named mutexes seen by every process of the user: a lock file in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder)
// named after the mutex, held while the handle is open. *existed tells
// whether another holder has it now; a lock left by a program that ended
// is free. 0 when no lock file can be made.
HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name, BOOL* existed);
BOOL CloseMutex(HANDLE mutex);

// The lock file of a mutex name.
std::string MutexFile(const char* name);

namespace testing {
// Where the mutexes' lock files go (the runtime folder when empty).
void SetMutexFolder(const char* hostPath);
// The program asked for a document's type and its default application
// ("xdg-mime" on the search path when empty).
void SetMimeQueryProgram(const char* hostPath);
// Waits for every program ShellExecute started to end.
void WaitForStartedPrograms();
}  // namespace testing

}  // namespace win
