#include "platform/Files.h"

#include "platform/Console.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kovrin::platform {
namespace {

namespace fs = std::filesystem;

// The most moved in one ReadFile or WriteFile call. The API counts in 32 bits, and network
// redirectors have refused single transfers of more than about 64 MiB.
constexpr std::int64_t kMaxTransfer = std::int64_t{16} << 20;

// Owns a Win32 file handle and closes it when dropped.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Reset(); }

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Closes now and reports the result.
    bool Close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
    }

    void Reset() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// What a path names before anything is opened.
enum class PathKind {
    None,    // empty, or not a valid path
    Device,  // a device (CON, NUL, COM1, \\.\...): never opened, since opening one may wait
    File,    // a path in a file system
};

struct Resolved {
    PathKind kind = PathKind::None;
    std::wstring path;  // File: the absolute path, in the \\?\ form where it is long
};

// The \\?\ form of an absolute path where it is too long for the ordinary form.
std::wstring LongForm(const std::wstring& full) {
    if (full.size() < MAX_PATH || StartsWith(full, L"\\\\?\\")) return full;
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Makes `path` absolute the way the system would open it (separators, "." and ".." resolved,
// trailing dots and blanks dropped) and tells a device from a file. The system's own answer
// decides what a device is: it turns a reserved name such as "NUL" or "C:\x\COM1.txt" into the
// device's \\.\ path.
Resolved Resolve(const fs::path& path) {
    const std::wstring& given = path.native();
    if (given.empty() || given.find(L'\0') != std::wstring::npos) return {};
    if (StartsWith(given, L"\\\\?\\") || StartsWith(given, L"//?/")) {
        // Already in the long form, which the system takes as it is: only a drive or a share
        // is a file system path; anything else there (a volume, GLOBALROOT) is treated as a device.
        const std::wstring rest = given.substr(4);
        if (rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == L':' &&
            (rest[2] == L'\\' || rest[2] == L'/'))
            return {PathKind::File, L"\\\\?\\" + rest};
        if (rest.size() > 4 && (rest.compare(0, 4, L"UNC\\") == 0 || rest.compare(0, 4, L"UNC/") == 0))
            return {PathKind::File, L"\\\\?\\" + rest};
        return {PathKind::Device, {}};
    }
    const DWORD needed = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    if (StartsWith(full, L"\\\\.\\") || StartsWith(full, L"\\\\?\\")) return {PathKind::Device, {}};
    return {PathKind::File, LongForm(full)};
}

// The identity of an open file: the volume and the file's number on it, the same whatever
// name (spelling, case, short name, hard link, symbolic link, junction) led to it.
struct FileIdentity {
    ULONGLONG volume = 0;
    unsigned char id[16] = {};
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && std::memcmp(id, other.id, sizeof id) == 0;
    }
};

bool IdentityOf(HANDLE handle, FileIdentity& identity) {
    // The 128-bit id (ReFS needs it), where the system has it; the 64-bit index elsewhere.
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        identity.volume = info.VolumeSerialNumber;
        static_assert(sizeof identity.id == sizeof info.FileId);
        std::memcpy(identity.id, &info.FileId, sizeof identity.id);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION old{};
    if (!::GetFileInformationByHandle(handle, &old)) return false;
    identity.volume = old.dwVolumeSerialNumber;
    std::memset(identity.id, 0, sizeof identity.id);
    std::memcpy(identity.id, &old.nFileIndexLow, sizeof old.nFileIndexLow);
    std::memcpy(identity.id + sizeof old.nFileIndexLow, &old.nFileIndexHigh, sizeof old.nFileIndexHigh);
    return true;
}

// True for a file on a disk, not a folder, console, pipe or other device; `attributes` are then
// the file's.
bool IsDiskFile(HANDLE handle, DWORD& attributes) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) return false;
    attributes = info.dwFileAttributes;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Handle Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return Handle(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                flags | FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reads `count` bytes at `offset` in calls the API can take; returns how many were read (fewer
// at the end of the file) or -1 when a read fails.
std::int64_t ReadAtOffset(HANDLE handle, std::int64_t offset, char* buffer, std::int64_t count) {
    std::int64_t total = 0;
    while (total < count) {
        const auto want = static_cast<DWORD>(std::min(count - total, kMaxTransfer));
        const auto at = static_cast<ULONGLONG>(offset + total);
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(handle, buffer + total, want, &got, &position)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

// Writes `count` bytes at the handle's position, however many calls it takes; returns how many
// were stored.
std::int64_t WriteAll(HANDLE handle, const char* data, std::int64_t count) {
    std::int64_t total = 0;
    while (total < count) {
        const auto chunk = static_cast<DWORD>(std::min(count - total, kMaxTransfer));
        DWORD put = 0;
        if (!::WriteFile(handle, data + total, chunk, &put, nullptr) || put == 0) break;
        total += put;
    }
    return total;
}

// Marks the file open at `handle` for deletion, or takes the mark back: marked, it goes when the
// handle is closed, however the program ends. Works on the file itself, whatever its name leads
// to now.
bool SetDeleteOnClose(HANDLE handle, bool deleted) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

void DeleteOnClose(HANDLE handle) {
    SetDeleteOnClose(handle, true);
}

// Held while a new file that the system no longer deletes by itself is put in place: a console's
// Ctrl+C (or its window closed) waits for it, then ends the program as it would have, so that the
// file is either in place or gone.
SRWLOCK commitLock = SRWLOCK_INIT;

BOOL WINAPI WaitForTheCommit(DWORD) {
    ::AcquireSRWLockExclusive(&commitLock);
    ::ReleaseSRWLockExclusive(&commitLock);
    return FALSE;  // on to the next handler, by default the one that ends the program
}

class CommitWindow {
public:
    CommitWindow() { ::AcquireSRWLockExclusive(&commitLock); }
    ~CommitWindow() { ::ReleaseSRWLockExclusive(&commitLock); }
    CommitWindow(const CommitWindow&) = delete;
    CommitWindow& operator=(const CommitWindow&) = delete;
};

// Removes the file at `path` only if it is still the file `identity` names.
void RemoveIfSame(const std::wstring& path, const FileIdentity& identity) {
    Handle file =
        Open(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    FileIdentity now;
    if (file && IdentityOf(file.Get(), now) && now == identity) DeleteOnClose(file.Get());
}

std::wstring Folder(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// A name in `folder` that nothing has now, for a file of this layer's own.
std::wstring FreshName(const std::wstring& folder, const wchar_t* suffix, std::mt19937& random) {
    static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 2);
    std::wstring name = folder + L"\\.kovrin-";
    for (int i = 0; i < 8; ++i) name.push_back(kAlphabet[pick(random)]);
    return LongForm(name + suffix);
}

std::mt19937 Seeded() {
    std::random_device seed;
    return std::mt19937(seed());
}

// The failure of `step` that GetLastError describes now.
FileFailure SystemFailure(FileStep step) {
    return FileFailure(step, FileRefusal::None, ::GetLastError());
}

class Win32SourceFile final : public SourceFile {
public:
    // `step` is what a failing read is reported as: reading the source or standard input.
    Win32SourceFile(Handle handle, const FileIdentity& identity, FileStep step = FileStep::ReadSource)
        : handle_(std::move(handle)), identity_(identity), step_(step) {}

    std::int64_t Length() override {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_.Get(), &size)) return Failed();
        return size.QuadPart;
    }

    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
        if (offset < 0 || count < 0 || count > std::numeric_limits<std::int64_t>::max() - offset) return -1;
        const std::int64_t got = ReadAtOffset(handle_.Get(), offset, buffer, count);
        return got < 0 ? Failed() : got;
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

    const FileIdentity& Identity() const { return identity_; }

private:
    std::int64_t Failed() {
        last_ = SystemFailure(step_);
        return -1;
    }

    Handle handle_;
    FileIdentity identity_;
    FileStep step_;
    std::optional<FileFailure> last_;
};

// Copies the whole content of `from` to `to` from their starts; false when a read or a write fails.
bool CopyContent(HANDLE from, HANDLE to) {
    constexpr std::int64_t kPiece = std::int64_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
    for (std::int64_t at = 0;;) {
        const std::int64_t got = ReadAtOffset(from, at, buffer.get(), kPiece);
        if (got < 0) return false;
        if (got == 0) return true;
        if (WriteAll(to, buffer.get(), got) != got) return false;
        at += got;
    }
}

// Where the backup of a save file written in place is kept: beside it, or in the user's local
// application data under Kovrin\backup, named after the file and its identity, which writing in
// place keeps.
std::wstring BackupBeside(const std::wstring& target) {
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
    return LongForm(Folder(target) + L"\\." + name + L".kovrin-backup");
}

std::optional<std::wstring> BackupInStateFolder(const std::wstring& target, const FileIdentity& identity) {
    wchar_t local[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring name =
        (slash == std::wstring::npos ? target : target.substr(slash + 1)).substr(0, 120);
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring key;
    for (const unsigned char byte : identity.id) {
        key.push_back(kHex[byte >> 4]);
        key.push_back(kHex[byte & 15]);
    }
    return LongForm(std::wstring(local, length) + L"\\Kovrin\\backup\\" + name + L"." +
                    std::to_wstring(identity.volume) + L"-" + key + L".kovrin-backup");
}

std::vector<std::wstring> BackupPlaces(const std::wstring& target, const FileIdentity& identity) {
    std::vector<std::wstring> places{BackupBeside(target)};
    if (auto inState = BackupInStateFolder(target, identity)) places.push_back(std::move(*inState));
    return places;
}

// The backup that an earlier run left of the save file at `target`, writing it in place when it
// was ended: its path, or nothing.
std::optional<std::wstring> LeftBackup(const std::wstring& target, const FileIdentity& identity) {
    for (std::wstring& place : BackupPlaces(target, identity)) {
        const DWORD attributes = ::GetFileAttributesW(place.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return std::move(place);
    }
    return std::nullopt;
}

// Makes a copy of the save file `held` before it is written in place, written through to the
// device: beside it where the folder lets this user make a file, else in the local application
// data. False (GetLastError set) when no copy can be made anywhere.
bool MakeBackup(HANDLE held, const std::wstring& target, const FileIdentity& identity, std::wstring& path) {
    const std::vector<std::wstring> places = BackupPlaces(target, identity);
    DWORD error = ERROR_ACCESS_DENIED;
    for (const std::wstring& place : places) {
        if (place != places.front()) {
            const std::wstring backupFolder = Folder(place);
            ::CreateDirectoryW(Folder(backupFolder).c_str(), nullptr);
            ::CreateDirectoryW(backupFolder.c_str(), nullptr);
        }
        Handle copy = Open(place, GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_WRITE_THROUGH);
        if (copy && CopyContent(held, copy.Get()) && ::FlushFileBuffers(copy.Get()) && copy.Close()) {
            path = place;
            return true;
        }
        error = ::GetLastError();
        if (copy) {
            copy.Reset();
            ::DeleteFileW(place.c_str());
        }
    }
    ::SetLastError(error);
    return false;
}

// The save file: either a new file in the save file's folder that Commit puts in place, or (where
// no new file could be made there) the save file itself, emptied and written in place, with its
// old content kept aside to put back if the run fails.
class Win32SaveFile final : public SaveFile {
public:
    // Writes into the new file `temp`; `held` keeps an existing save file at `target` open with
    // sharing denied until Commit.
    Win32SaveFile(const SaveSettings& settings, SaveMode mode, Handle temp, std::wstring tempPath,
                  const FileIdentity& tempIdentity, Handle held, std::wstring target)
        : settings_(settings),
          mode_(mode),
          out_(std::move(temp)),
          tempPath_(std::move(tempPath)),
          tempIdentity_(tempIdentity),
          held_(std::move(held)),
          target_(std::move(target)) {}

    // Writes straight into the (already emptied) save file, whose old content the copy at `backup`
    // holds until the new content is flushed.
    Win32SaveFile(const SaveSettings& settings, Handle inPlace, std::wstring backup)
        : settings_(settings), out_(std::move(inPlace)), inPlace_(true), backup_(std::move(backup)) {}

    Win32SaveFile(const Win32SaveFile&) = delete;
    Win32SaveFile& operator=(const Win32SaveFile&) = delete;

    ~Win32SaveFile() override {
        if (inPlace_) {
            if (!committed_ && !backup_.empty()) PutBackOldContent();
            return;
        }
        if (tempPath_.empty()) return;
        if (out_) {
            DeleteOnClose(out_.Get());
            out_.Reset();
        } else {
            RemoveIfSame(tempPath_, tempIdentity_);
        }
    }

    std::int64_t Write(const char* data, std::int64_t count) override {
        if (!out_ || count < 0 || failed_) return -1;
        const std::int64_t stored =
            count > 0 && !Allow(SaveStep::Write) ? 0 : WriteAll(out_.Get(), data, count);
        if (stored != count) {
            failed_ = true;
            last_ = SystemFailure(FileStep::WriteSave);
            if (inPlace_) PutBackOldContent();
        }
        return stored == 0 && count > 0 ? -1 : stored;
    }

    bool Commit() override {
        if (!out_ || failed_) return false;
        // On the device before it takes the save path's place, so that a power cut leaves either
        // the old file or the whole new one, and a write error the device reports late fails the
        // run with the old save file still whole.
        if (settings_.durable && !(Allow(SaveStep::Flush) && ::FlushFileBuffers(out_.Get()))) {
            Failed(FileStep::FlushSave);
            if (inPlace_) PutBackOldContent();
            return false;
        }
        if (inPlace_) {
            // The new content is on the device: the old one is no longer needed. A backup that
            // cannot be removed is found, and reported, by the next run.
            committed_ = true;
            if (Allow(SaveStep::RemoveBackup)) ::DeleteFileW(backup_.c_str());
            if (!out_.Close()) return Failed(FileStep::WriteSave);
            return true;
        }
        // The system stops deleting the new file only for the moment it is put in place; a
        // failure there removes it at once.
        const CommitWindow window;
        if (!SetDeleteOnClose(out_.Get(), false)) return Failed(FileStep::PutInPlace);
        if (!out_.Close()) return Dropped(SystemFailure(FileStep::WriteSave));
        if (!(Allow(SaveStep::Rename) && PutInPlace())) {
            const DWORD error = ::GetLastError();
            if (mode_ == SaveMode::CreateNew && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
                return Dropped(FileFailure(FileStep::PutInPlace, FileRefusal::Appeared));
            return Dropped(SystemFailure(FileStep::PutInPlace));
        }
        committed_ = true;
        return true;
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    // A step the test seam refuses fails as an input/output error of the system would.
    bool Allow(SaveStep step) const {
        if (!settings_.watch || settings_.watch(step)) return true;
        ::SetLastError(ERROR_IO_DEVICE);
        return false;
    }

    bool Failed(FileStep step) {
        last_ = SystemFailure(step);
        return false;
    }

    // The commit failed after the new file was closed: it is removed now.
    bool Dropped(FileFailure failure) {
        last_ = std::move(failure);
        RemoveIfSame(tempPath_, tempIdentity_);
        tempPath_.clear();
        return false;
    }

    // Puts the new file at the save path. An existing file is replaced by ReplaceFileW, which
    // gives the new file the old one's attributes, security and streams; the old file is kept
    // under a name of its own until the new one is in place, so that it can be put back when
    // the replacement fails halfway. A new name is made by a move that, for a durable save,
    // returns only once it is on the device (there is no folder to flush apart from it); it
    // replaces a file made there meanwhile only where the mode allows.
    bool PutInPlace() {
        if (!held_) {
            const DWORD flags = (settings_.durable ? MOVEFILE_WRITE_THROUGH : 0) |
                                (mode_ == SaveMode::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
            if (!::MoveFileExW(tempPath_.c_str(), target_.c_str(), flags)) return false;
            tempPath_.clear();
            return true;
        }
        // ReplaceFileW opens the old file itself, so this run lets go of it first.
        held_.Reset();
        std::mt19937 random = Seeded();
        std::wstring backup;
        do {
            backup = FreshName(Folder(target_), L".bak", random);
        } while (::GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (::ReplaceFileW(target_.c_str(), tempPath_.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
            tempPath_.clear();
            ::DeleteFileW(backup.c_str());
            return true;
        }
        // Where the old file was moved aside but the new one could not take its place, the old
        // one goes back. The failure reported is the replacement's.
        const DWORD error = ::GetLastError();
        if (::GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES &&
            ::GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES)
            ::MoveFileExW(backup.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
        ::SetLastError(error);
        return false;
    }

    // A run that wrote in place failed: the file gets its old content back from the backup, which
    // then goes. Where that fails, the backup stays, and the failure names it.
    void PutBackOldContent() {
        const std::wstring backup = std::exchange(backup_, {});
        Handle from = Open(backup, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        LARGE_INTEGER start{};
        if (from && ::SetFilePointerEx(out_.Get(), start, nullptr, FILE_BEGIN) &&
            ::SetEndOfFile(out_.Get()) && CopyContent(from.Get(), out_.Get()) &&
            ::FlushFileBuffers(out_.Get())) {
            from.Reset();  // an open file is not deleted
            ::DeleteFileW(backup.c_str());
            return;
        }
        if (last_) last_->backup = fs::path(backup);
    }

    SaveSettings settings_;
    SaveMode mode_ = SaveMode::Replace;
    Handle out_;
    bool failed_ = false;  // some bytes could not be stored: the file is incomplete
    bool inPlace_ = false;
    bool committed_ = false;
    std::optional<FileFailure> last_;
    std::wstring backup_;    // in place: the copy of the old content, until it is not needed
    std::wstring tempPath_;  // empty when writing in place, or once moved into place
    FileIdentity tempIdentity_;
    Handle held_;
    std::wstring target_;
};

// Makes a new file with a name of its own in `folder`, open with sharing denied; an invalid
// handle when none can be made.
Handle MakeTempFile(const std::wstring& folder, std::wstring& tempPath, FileIdentity& identity) {
    std::mt19937 random = Seeded();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = FreshName(folder, L".tmp", random);
        Handle file = Open(candidate, GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_NEW);
        if (!file) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return {};
        }
        // The system deletes it when its handle is closed, however the program ends, until the
        // commit takes that back.
        if (!SetDeleteOnClose(file.Get(), true) || !IdentityOf(file.Get(), identity)) {
            DeleteOnClose(file.Get());
            return {};
        }
        static const bool handlerSet = ::SetConsoleCtrlHandler(&WaitForTheCommit, TRUE) != 0;
        static_cast<void>(handlerSet);
        tempPath = candidate;
        return file;
    }
    return {};
}

// Removes the new files that earlier runs (of this version or an older one) left in `folder` when
// they ended in the moment their file was being put in place, or before a version that had the
// system delete them: a ".kovrin-*.tmp" that no process holds (a run holds its own with sharing
// denied).
void RemoveLeftovers(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(LongForm(folder + L"\\.kovrin-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name.size() <= 12 || name.compare(0, 8, L".kovrin-") != 0 ||
            name.compare(name.size() - 4, 4, L".tmp") != 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        // Deleted as it is closed; a file a process holds cannot be opened.
        Open(LongForm(folder + L"\\" + name), DELETE, 0, OPEN_EXISTING,
             FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// The name that finally holds the file open at `handle`, symbolic links resolved.
std::optional<std::wstring> FinalPath(HANDLE handle) {
    const DWORD needed = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0) return std::nullopt;
    std::wstring path(needed, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), needed, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= needed) return std::nullopt;
    path.resize(length);
    return path;
}

class Win32FileService final : public FileService {
public:
    explicit Win32FileService(SaveSettings settings) : settings_(std::move(settings)) {}

    bool FileExists(const fs::path& path) override {
        const Resolved resolved = Resolve(path);
        // A device exists as /dev/null does on Linux; opening it is refused later.
        if (resolved.kind == PathKind::Device) return true;
        if (resolved.kind != PathKind::File) return Missing(NameRefusal(path, FileStep::OpenSource));
        const DWORD attributes = ::GetFileAttributesW(resolved.path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Missing(SystemFailure(FileStep::OpenSource));
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return IsNoFolder(attributes);
        // A symbolic link or junction: what it leads to counts, and a dangling one is nothing.
        const Handle target =
            Open(resolved.path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!target || !::GetFileInformationByHandle(target.Get(), &info))
            return Missing(SystemFailure(FileStep::OpenSource));
        return IsNoFolder(info.dwFileAttributes);
    }

    std::unique_ptr<SourceFile> OpenRead(const fs::path& path) override {
        const Resolved resolved = Resolve(path);
        if (resolved.kind != PathKind::File) return Refuse(NameRefusal(path, FileStep::OpenSource));
        Handle file = Open(resolved.path, GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
        if (!file) return Refuse(SystemFailure(FileStep::OpenSource));
        FileIdentity identity;
        DWORD attributes = 0;
        if (!IsDiskFile(file.Get(), attributes)) return Refuse(KindRefusal(attributes, FileStep::OpenSource));
        if (!IdentityOf(file.Get(), identity)) return Refuse(SystemFailure(FileStep::OpenSource));
        return std::make_unique<Win32SourceFile>(std::move(file), identity);
    }

    std::unique_ptr<SaveFile> Create(const fs::path& path, const SourceFile& source, SaveMode mode) override {
        const auto* ours = dynamic_cast<const Win32SourceFile*>(&source);
        const Resolved resolved = Resolve(path);
        if (resolved.kind != PathKind::File) return Refuse(NameRefusal(path, FileStep::CreateSave));
        if (ours == nullptr) return Refuse(FileFailure(FileStep::CreateSave));
        std::wstring target = resolved.path;

        // What is at the save path is looked at through a handle that reads no data, which the
        // source's denied sharing allows: the source under any name is refused as itself.
        Handle held;
        FileIdentity heldIdentity;
        {
            const Handle probe =
                Open(target, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
            if (!probe) {
                // Nothing there; but a name that exists and leads nowhere (a dangling link) or a
                // missing folder is refused.
                const FileFailure missing = SystemFailure(FileStep::CreateSave);
                if (missing.systemError != ERROR_FILE_NOT_FOUND) return Refuse(missing);
                if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
                    return Refuse(FileFailure(FileStep::CreateSave, FileRefusal::DanglingLink));
            } else {
                // A read-only file is not replaced, as Windows programs leave it; the opening
                // below would not always show it (an administrator may write it).
                DWORD attributes = 0;
                if (!IsDiskFile(probe.Get(), attributes))
                    return Refuse(KindRefusal(attributes, FileStep::CreateSave));
                if (mode == SaveMode::CreateNew)
                    return Refuse(FileFailure(FileStep::CreateSave, FileRefusal::Appeared));
                if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
                    return Refuse(FileFailure(FileStep::CreateSave, FileRefusal::ReadOnly));
                if (!IdentityOf(probe.Get(), heldIdentity))
                    return Refuse(SystemFailure(FileStep::CreateSave));
                if (heldIdentity == ours->Identity())
                    return Refuse(FileFailure(FileStep::CreateSave, FileRefusal::IsTheSource));
                // Through a symbolic link the file it leads to is replaced; the link stays.
                const DWORD own = ::GetFileAttributesW(target.c_str());
                if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                    const auto final = FinalPath(probe.Get());
                    if (!final) return Refuse(SystemFailure(FileStep::CreateSave));
                    target = *final;
                }
                // Held with sharing denied until the end: this fails for a file another program
                // has open, and for one that may not be written (read-only).
                held = Open(target, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
                FileIdentity now;
                if (!held || !IdentityOf(held.Get(), now)) return Refuse(SystemFailure(FileStep::CreateSave));
                if (!(now == heldIdentity))
                    return Refuse(FileFailure(FileStep::CreateSave, FileRefusal::Appeared));
                // An earlier run that was writing this file in place was ended: what the file holds
                // may be half written, and only the user can tell which content to keep.
                if (auto left = LeftBackup(target, heldIdentity))
                    return Refuse(
                        FileFailure(FileStep::CreateSave, FileRefusal::BackupLeftOver, 0, fs::path(*left)));
            }
        }

        RemoveLeftoversOnce(Folder(target));
        std::wstring tempPath;
        FileIdentity tempIdentity;
        if (Allow(SaveStep::NewFile)) {
            if (Handle temp = MakeTempFile(Folder(target), tempPath, tempIdentity)) {
                return std::make_unique<Win32SaveFile>(settings_, mode, std::move(temp), std::move(tempPath),
                                                       tempIdentity, std::move(held), std::move(target));
            }
        }
        const FileFailure noTemp = SystemFailure(FileStep::CreateSave);

        // No new file can be made in the folder: an existing save file is written in place, once a
        // copy of its old content is made, which puts it back if the run fails and outlives a run
        // that is ended.
        if (!held) return Refuse(noTemp);
        std::wstring backup;
        if (!(Allow(SaveStep::Backup) && MakeBackup(held.Get(), target, heldIdentity, backup)))
            return Refuse(SystemFailure(FileStep::Backup));
        LARGE_INTEGER start{};
        if (!(Allow(SaveStep::Empty) && ::SetFilePointerEx(held.Get(), start, nullptr, FILE_BEGIN) &&
              ::SetEndOfFile(held.Get()))) {
            const FileFailure failure = SystemFailure(FileStep::WriteSave);
            ::DeleteFileW(backup.c_str());
            return Refuse(failure);
        }
        return std::make_unique<Win32SaveFile>(settings_, std::move(held), std::move(backup));
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    std::nullptr_t Refuse(FileFailure failure) {
        last_ = std::move(failure);
        return nullptr;
    }

    // A step the test seam refuses fails as an input/output error of the system would.
    bool Allow(SaveStep step) const {
        if (!settings_.watch || settings_.watch(step)) return true;
        ::SetLastError(ERROR_IO_DEVICE);
        return false;
    }

    // Leftovers of ended runs are looked for once per folder in the life of the service, so that
    // many sources saved into one folder cost one look.
    void RemoveLeftoversOnce(const std::wstring& folder) {
        const Handle opened = Open(LongForm(folder), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS);
        FileIdentity identity;
        if (!opened || !IdentityOf(opened.Get(), identity)) return;
        const auto key =
            std::make_pair(identity.volume, std::string(std::begin(identity.id), std::end(identity.id)));
        if (swept_.insert(key).second) RemoveLeftovers(folder);
    }

    // FileExists' answer for nothing that is a file there, and why.
    bool Missing(FileFailure failure) {
        last_ = std::move(failure);
        return false;
    }

    bool IsNoFolder(DWORD attributes) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
               Missing(FileFailure(FileStep::OpenSource, FileRefusal::Folder));
    }

    // Why a path that names no file in a file system is refused.
    static FileFailure NameRefusal(const fs::path& path, FileStep step) {
        if (path.empty()) return FileFailure(step, FileRefusal::EmptyPath);
        if (Resolve(path).kind == PathKind::Device) return FileFailure(step, FileRefusal::Device);
        return FileFailure(step, FileRefusal::None, ERROR_INVALID_NAME);
    }

    // Why an open handle that is not a file on a disk is refused.
    static FileFailure KindRefusal(DWORD attributes, FileStep step) {
        return FileFailure(step, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileRefusal::Folder
                                                                              : FileRefusal::NotRegular);
    }

    SaveSettings settings_;
    std::optional<FileFailure> last_;
    std::set<std::pair<ULONGLONG, std::string>> swept_;
};

// Standard output as the run's save file.
class StandardOutput final : public SaveFile {
public:
    explicit StandardOutput(bool durable) : durable_(durable) {}

    std::int64_t Write(const char* data, std::int64_t count) override {
        if (count > 0 && StandardOutputWasClosed()) {
            last_ = FileFailure(FileStep::WriteStandardOutput, FileRefusal::Closed);
            return -1;
        }
        // A closed pipe, a full disk: the write fails (there is no signal to end the program).
        const std::int64_t stored = count > 0 ? WriteAll(Output(), data, count) : 0;
        if (stored != count) last_ = SystemFailure(FileStep::WriteStandardOutput);
        return stored == 0 && count > 0 ? -1 : stored;
    }

    bool Commit() override {
        if (!durable_ || ::GetFileType(Output()) != FILE_TYPE_DISK || ::FlushFileBuffers(Output()))
            return true;
        last_ = SystemFailure(FileStep::WriteStandardOutput);
        return false;
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    static HANDLE Output() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

    bool durable_;
    std::optional<FileFailure> last_;
};

// A new file in the system's temporary folder that goes when it is closed, whatever ends the
// program; an invalid handle when none can be made.
Handle MakeSpoolFile(FileIdentity& identity) {
    const DWORD needed = ::GetTempPathW(0, nullptr);
    if (needed == 0) return {};
    std::wstring folder(needed, L'\0');
    const DWORD length = ::GetTempPathW(needed, folder.data());
    if (length == 0 || length >= needed) return {};
    folder.resize(length);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    std::mt19937 random = Seeded();
    for (int attempt = 0; attempt < 100; ++attempt) {
        Handle file = Open(FreshName(folder, L".tmp", random), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                           CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY);
        if (!file) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return {};
        }
        if (!IdentityOf(file.Get(), identity)) return {};
        return file;
    }
    return {};
}

}  // namespace

std::unique_ptr<SourceFile> SpoolStandardInput(std::optional<FileFailure>& failure) {
    const auto failed = [&failure] {
        failure = SystemFailure(FileStep::ReadStandardInput);
        return nullptr;
    };
    if (StandardInputWasClosed()) {
        failure = FileFailure(FileStep::ReadStandardInput, FileRefusal::Closed);
        return nullptr;
    }
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    FileIdentity identity;
    Handle spool = MakeSpoolFile(identity);
    if (!spool) return failed();
    constexpr DWORD kPiece = DWORD{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, buffer.get(), kPiece, &got, nullptr)) {
            // The writer of a pipe closing it is the end of the input.
            if (::GetLastError() == ERROR_BROKEN_PIPE) break;
            return failed();
        }
        if (got == 0) break;
        if (WriteAll(spool.Get(), buffer.get(), got) != got) return failed();
    }
    return std::make_unique<Win32SourceFile>(std::move(spool), identity, FileStep::ReadStandardInput);
}

std::unique_ptr<SaveFile> StandardOutputFile(bool durable) {
    return std::make_unique<StandardOutput>(durable);
}

std::unique_ptr<FileService> MakeFileService(SaveSettings settings) {
    return std::make_unique<Win32FileService>(std::move(settings));
}

}  // namespace kovrin::platform
