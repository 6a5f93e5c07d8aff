// Basic types, handles and return codes of the platform layer.
//
// The program above the layer is written against these names. Data that the
// program treats as 32-bit stays 32-bit; words that may carry a pointer
// (thread arguments, user words, exception parameters that are addresses) are
// pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef uint32_t BOOL32;
typedef uint32_t BOOL;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t ULONG_PTR;  // a word that may carry a pointer
typedef void VOID;

typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;
typedef UCHAR* PUCHAR;
typedef BYTE* PBYTE;
typedef CHAR* PCHAR;
typedef char* PSZ;
typedef const char* PCSZ;
typedef void* PVOID;
typedef PVOID* PPVOID;
typedef LONGLONG* PLONGLONG;

typedef ULONG APIRET;

typedef ULONG TID;    // small thread number: 1 is the main thread, < 4096
typedef ULONG PID;
typedef TID* PTID;
typedef PID* PPID;

typedef ULONG HFILE;  // file descriptor; 0, 1, 2 are the standard streams
typedef HFILE* PHFILE;
typedef ULONG HPIPE;
typedef HPIPE* PHPIPE;
typedef ULONG HMODULE;
typedef HMODULE* PHMODULE;
typedef ULONG HEV;
typedef HEV* PHEV;
typedef ULONG HMTX;
typedef HMTX* PHMTX;
typedef ULONG HSEM;   // an event or mutex handle where either is accepted
typedef ULONG HTIMER;
typedef HTIMER* PHTIMER;

typedef int (*PFN)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Return codes (the numbers the program relies on).
enum : APIRET {
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_ACCESS = 12,
  ERROR_INVALID_DRIVE = 15,
  ERROR_NOT_READY = 21,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_CANNOT_MAKE = 82,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INTERRUPT = 95,
  ERROR_TOO_MANY_SEMAPHORES = 100,
  ERROR_EXCL_SEM_ALREADY_OWNED = 101,
  ERROR_SEM_IS_SET = 102,
  ERROR_TOO_MANY_SEM_REQUESTS = 103,
  ERROR_SEM_OWNER_DIED = 105,
  ERROR_OPEN_FAILED = 110,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_NEGATIVE_SEEK = 131,
  ERROR_BAD_PATHNAME = 161,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_BAD_PIPE = 230,
  ERROR_PIPE_BUSY = 231,
  ERROR_NO_DATA = 232,
  ERROR_PIPE_NOT_CONNECTED = 233,
  ERROR_MORE_DATA = 234,
  ERROR_NOT_OWNER = 288,
  ERROR_TOO_MANY_POSTS = 298,
  ERROR_ALREADY_POSTED = 299,
  ERROR_ALREADY_RESET = 300,
  ERROR_THREAD_NOT_TERMINATED = 294,
  ERROR_INVALID_THREADID = 309,
  ERROR_INVALID_PRIORITY_DELTA = 304,
  ERROR_INVALID_PRIORITY_CLASS = 305,
  ERROR_INVALID_ADDRESS = 487,
  ERROR_TIMEOUT = 640,
  ERROR_SEM_BUSY = 301,
  ERROR_DUPLICATE_NAME = 285,
  ERROR_SEM_NOT_FOUND = 187,
  ERROR_INVALID_EXIT_ROUTINE = 496,
  ERROR_NO_MORE_FILES = 18,
};
