// Holds a file open with sharing denied for FileLockHolder: prints 1 when the file is open
// (0 when that failed), then keeps it until its standard input ends.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const HANDLE file =
        ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool held = file != INVALID_HANDLE_VALUE;
    DWORD count = 0;
    const char status = held ? '1' : '0';
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &status, 1, &count, nullptr);
    char ignored[64];
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &count, nullptr) &&
           count > 0) {
    }
    if (held) ::CloseHandle(file);
    return held ? 0 : 1;
}
