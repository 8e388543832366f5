// The C runtime's process-spawn calls (as <process.h> has them) and the drive and folder calls
// of <direct.h>, over the same path rules as the kernel calls.
#pragma once
#include "win32/types.h"

#define _P_WAIT 0
#define _P_NOWAIT 1
#define _P_OVERLAY 2
#define _P_NOWAITO 3
#define _P_DETACH 4
#define P_WAIT _P_WAIT
#define P_NOWAIT _P_NOWAIT
#define P_OVERLAY _P_OVERLAY

// _P_WAIT answers the exit code (its low 8 bits), _P_NOWAIT a process handle for
// WaitForSingleObject and GetExitCodeProcess. A program that cannot start answers -1 with errno
// and GetLastError set (ERROR_FILE_NOT_FOUND for a missing file).
intptr_t _spawnv(int mode, const char* path, const char* const* argv);
intptr_t _spawnvp(int mode, const char* path, const char* const* argv);
// The same with the arguments listed, ending with a NULL.
intptr_t _spawnl(int mode, const char* path, const char* arg0, ...);
// Replaces the running program; answers -1 only when it could not start.
intptr_t _execv(const char* path, const char* const* argv);
intptr_t _execl(const char* path, const char* arg0, ...);

int _chdir(const char* path);
char* _getcwd(char* buffer, int size);
int _mkdir(const char* path);
int _rmdir(const char* path);
// Drives do not exist: every drive letter A to Z is accepted and means the file system root's
// tree; _getdrive answers 3 (C).
int _getdrive(void);
int _chdrive(int drive);
