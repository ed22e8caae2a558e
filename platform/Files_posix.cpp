#include "platform/Files.h"

#include "platform/Console.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kovrin::platform {
namespace {

namespace fs = std::filesystem;

// Linux moves at most this much in one read or write call; larger counts are split.
constexpr std::int64_t kMaxTransfer = 0x7ffff000;

// Longest chain of symbolic links followed at the save path, as the kernel allows.
constexpr int kMaxLinkHops = 40;

// Owns a file descriptor and closes it when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes now and reports the result: a write error held back by the system shows up here.
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

Fd OpenFile(const fs::path& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return Fd(fd);
}

// Sharing denied: another holder of the same lock, in this process or another, makes this fail
// at once instead of waiting.
bool LockExclusive(const Fd& fd) {
    int result = -1;
    do {
        result = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The failure of `step` that errno describes now.
FileFailure SystemFailure(FileStep step) {
    return FileFailure(step, FileRefusal::None, static_cast<std::uint32_t>(errno));
}

// A new file without a name in the system's temporary folder; an invalid Fd when none can be made.
Fd MakeNamelessFile() {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
    Fd fd = OpenFile(folder, O_RDWR | O_TMPFILE | O_EXCL, 0600);
    if (fd) return fd;
    // A file system without nameless files: a named one, removed at once.
    std::string name = (folder / ".kovrin-XXXXXX").string();
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    if (made < 0) return {};
    ::unlink(name.c_str());
    return Fd(made);
}

// Writes `count` bytes at the descriptor's position, however many calls it takes; false (errno
// set) when a write fails.
bool WriteWhole(int fd, const char* data, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t put = ::write(fd, data + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Reads `from` to its end into `spool`, a new file without a name, made when the first bytes
// arrive: nothing read leaves `spool` invalid. False (errno set) when a read, the file or a write
// fails.
bool Spool(int from, Fd& spool) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), kPiece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!spool) {
            spool = MakeNamelessFile();
            if (!spool) return false;
        }
        if (!WriteWhole(spool.Get(), buffer.get(), static_cast<std::size_t>(got))) return false;
    }
}

class PosixSourceFile final : public SourceFile {
public:
    // `step` is what a failing read is reported as: reading the source or standard input. With
    // `spooled`, the bytes are read from that copy, and `fd` is only held (the file's identity).
    explicit PosixSourceFile(Fd fd, FileStep step = FileStep::ReadSource, Fd spooled = {})
        : fd_(std::move(fd)), spooled_(std::move(spooled)), step_(step) {}

    std::int64_t Length() override {
        struct stat st {};
        if (::fstat(Data(), &st) != 0) return Failed();
        return static_cast<std::int64_t>(st.st_size);
    }

    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
        if (offset < 0 || count < 0 || count > std::numeric_limits<std::int64_t>::max() - offset) return -1;
        // pread may deliver less than asked before the end; only 0 means the end of the file.
        std::int64_t total = 0;
        while (total < count) {
            const auto want = static_cast<std::size_t>(std::min(count - total, kMaxTransfer));
            const ssize_t got = ::pread(Data(), buffer + total, want, static_cast<off_t>(offset + total));
            if (got < 0) {
                if (errno == EINTR) continue;
                return Failed();
            }
            if (got == 0) break;
            total += got;
        }
        return total;
    }

    int Descriptor() const { return fd_.Get(); }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    int Data() const { return spooled_ ? spooled_.Get() : fd_.Get(); }

    std::int64_t Failed() {
        last_ = SystemFailure(step_);
        return -1;
    }

    Fd fd_;
    Fd spooled_;
    FileStep step_;
    std::optional<FileFailure> last_;
};

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Writes a file's data and its inode (mode and owner among them) out to the device.
bool FlushFile(const Fd& fd) {
    int result = -1;
    do {
        result = ::fsync(fd.Get());
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The process's file mode creation mask, read without changing it (umask() would change it for a
// moment, for every thread).
mode_t CreationMask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// --- The names of the new files beside save paths ----------------------------------------------

// Every such name is ".kovrin-" and eight letters or digits and ".tmp", as older versions made them.
constexpr std::string_view kTempPrefix = ".kovrin-";
constexpr std::string_view kTempSuffix = ".tmp";

std::mt19937 Seeded() {
    std::random_device seed;
    return std::mt19937(seed());
}

fs::path TempName(const fs::path& folder, std::mt19937& random) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string name(kTempPrefix);
    for (int i = 0; i < 8; ++i) name.push_back(kAlphabet[pick(random)]);
    name += kTempSuffix;
    return folder / name;
}

// The names of this process's new files that have a name, for the handler of SIGINT, SIGTERM and
// SIGHUP to remove before the signal ends the process as it would have: a run ended by Ctrl+C, a
// kill or a closed terminal leaves no file behind. The handler only reads what is published with
// a release store; it calls nothing but unlink, signal and raise.
class SignalRemoval {
public:
    // Publishes `path` for removal; the slot to give back, or -1 where it cannot be kept.
    static int Add(const fs::path& path) {
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        const std::string& text = error ? path.native() : absolute.native();
        if (text.size() >= PATH_MAX) return -1;
        Install();
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            int expected = kFree;
            if (!state_[slot].compare_exchange_strong(expected, kWriting, std::memory_order_acquire))
                continue;
            std::copy(text.begin(), text.end(), names_[slot].begin());
            names_[slot][text.size()] = '\0';
            state_[slot].store(kPublished, std::memory_order_release);
            return static_cast<int>(slot);
        }
        return -1;
    }

    static void Remove(int slot) {
        if (slot >= 0) state_[static_cast<std::size_t>(slot)].store(kFree, std::memory_order_release);
    }

private:
    static constexpr std::size_t kSlots = 8;
    static constexpr int kFree = 0;
    static constexpr int kWriting = 1;
    static constexpr int kPublished = 2;
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

    // Takes each signal whose action is still the default (one ignored or handled by the
    // program stays so).
    static void Install() {
        static std::atomic<bool> installed{false};
        if (installed.exchange(true)) return;
        for (const int signal : kSignals) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = &Handle;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    }

    static void Handle(int signal) {
        for (std::size_t slot = 0; slot < kSlots; ++slot)
            if (state_[slot].load(std::memory_order_acquire) == kPublished) ::unlink(names_[slot].data());
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }

    static inline std::array<std::atomic<int>, kSlots> state_{};
    static inline std::array<std::array<char, PATH_MAX>, kSlots> names_{};
};

// Blocks SIGINT, SIGTERM and SIGHUP in this thread while a name is made and published, so that
// the handler finds it either not yet made or published.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_{};
};

// Whether a file without a name can be given one: through /proc/self/fd, or (without /proc) by
// the superuser, who may link a descriptor itself.
bool NamelessFilesCanBeLinked() {
    return ::access("/proc/self/fd", F_OK) == 0 || ::geteuid() == 0;
}

// Removes the new files that earlier runs of this user (of this version or an older one) left in
// `folder` when they were killed: a ".kovrin-*.tmp" that no process holds. A run holds its own
// with its lock, which a killed run has let go of.
void RemoveLeftovers(const fs::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int at = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
            !name.ends_with(kTempSuffix))
            continue;
        const Fd fd(::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        struct stat now {};
        if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            !LockExclusive(fd))
            continue;
        if (::fstatat(at, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st))
            ::unlinkat(at, entry->d_name, 0);
    }
    ::closedir(dir);
}

// --- Backups of save files written in place ------------------------------------------------------

// Writes the entries of the folder `folder` out to the device: through the folder where it can be
// opened, else (a folder that may be written but not read) with the whole file system that holds
// `file`, a descriptor of a file in it.
bool FlushFolderOf(const fs::path& folder, const Fd& file) {
    if (const Fd fd = OpenFile(folder, O_RDONLY | O_DIRECTORY)) {
        int result = -1;
        do {
            result = ::fsync(fd.Get());
        } while (result != 0 && errno == EINTR);
        // A file system that cannot flush a folder has nothing there to lose.
        return result == 0 || errno == EINVAL || errno == ENOTSUP;
    }
    return ::syncfs(file.Get()) == 0;
}

// Copies the whole content of `from` to `to`, which is empty; false (errno set) when a read or a
// write fails.
bool CopyContent(const Fd& from, const Fd& to) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from.Get(), buffer.get(), kPiece, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteWhole(to.Get(), buffer.get(), static_cast<std::size_t>(got))) return false;
        at += got;
    }
}

// Where the backup of a save file written in place is kept: beside it, or in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state) under kovrin/backup, named after the file and its
// inode, which writing in place keeps.
constexpr std::string_view kBackupSuffix = ".kovrin-backup";

fs::path BackupBeside(const fs::path& target) {
    return FolderOf(target) / ("." + target.filename().string() + std::string(kBackupSuffix));
}

std::optional<fs::path> BackupInStateFolder(const fs::path& target, const struct stat& st) {
    fs::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        state = fs::path(home) / ".local" / "state";
    } else {
        return std::nullopt;
    }
    // The file's name, cut to leave room for the rest within a name's 255 bytes.
    const std::string name = target.filename().string().substr(0, 160);
    return state / "kovrin" / "backup" /
           (name + "." + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) +
            std::string(kBackupSuffix));
}

// The backup that an earlier run of this user left of the save file at `target` (`st`), writing
// it in place when it was ended: its path, or nothing.
std::optional<fs::path> LeftBackup(const fs::path& target, const struct stat& st) {
    std::vector<fs::path> places{BackupBeside(target)};
    if (auto inState = BackupInStateFolder(target, st)) places.push_back(std::move(*inState));
    for (fs::path& place : places) {
        struct stat found {};
        if (::lstat(place.c_str(), &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == ::geteuid())
            return std::move(place);
    }
    return std::nullopt;
}

// Makes a durable copy of the save file `held` (`st`, at `target`) before it is written in place:
// beside it where the folder lets this user make a file, else in the state folder. The copy and
// its name are on the device when this returns true; `path` is where it is. False (errno set) when
// no copy can be made anywhere.
bool MakeBackup(const Fd& held, const fs::path& target, const struct stat& st, fs::path& path) {
    std::vector<fs::path> places{BackupBeside(target)};
    if (auto inState = BackupInStateFolder(target, st)) places.push_back(std::move(*inState));
    int error = EACCES;
    for (const fs::path& place : places) {
        if (place != places.front()) {
            std::error_code made;
            fs::create_directories(place.parent_path(), made);
            ::chmod(place.parent_path().c_str(), 0700);
        }
        // Only this user may read it: the content may be anybody's.
        const Fd copy = OpenFile(place, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (copy && CopyContent(held, copy) && FlushFile(copy) && FlushFolderOf(FolderOf(place), copy)) {
            path = place;
            return true;
        }
        error = errno;
        if (copy) ::unlink(place.c_str());
    }
    errno = error;
    return false;
}

// Gives the file at `from` the name `to` only if nothing has that name: false with errno EEXIST
// where something has. On a file system whose rename cannot refuse that, a second link is made
// and the first removed, which fails the same way.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// The save file: either a new file beside the save path that Commit flushes and renames over it,
// or (where it cannot be replaced that way) the save file itself, emptied and written in place,
// with its old content kept aside to put back if the run fails.
class PosixSaveFile final : public SaveFile {
public:
    // Writes into the new file `temp` at `tempPath`, made for the owner alone; Commit gives it
    // `permissions` (and the owner and group of `replaced`, the existing save file, where there is
    // one) before its name changes. `held` keeps the lock on the existing save file until the end.
    // `tempPath` is empty for a file without a name, which gets one at Commit.
    PosixSaveFile(const SaveSettings& settings, SaveMode mode, Fd temp, fs::path tempPath, int removalSlot,
                  const struct stat& tempStat, mode_t permissions, std::optional<struct stat> replaced,
                  Fd held, fs::path target)
        : settings_(settings),
          saveMode_(mode),
          out_(std::move(temp)),
          tempPath_(std::move(tempPath)),
          removalSlot_(removalSlot),
          tempStat_(tempStat),
          permissions_(permissions),
          replaced_(replaced),
          held_(std::move(held)),
          target_(std::move(target)) {}

    // Writes straight into the (already emptied) save file at `target`, whose old content the
    // durable copy at `backup` holds until the new content is flushed.
    PosixSaveFile(const SaveSettings& settings, Fd inPlace, fs::path target, fs::path backup)
        : settings_(settings),
          out_(std::move(inPlace)),
          inPlace_(true),
          backup_(std::move(backup)),
          target_(std::move(target)) {}

    PosixSaveFile(const PosixSaveFile&) = delete;
    PosixSaveFile& operator=(const PosixSaveFile&) = delete;

    ~PosixSaveFile() override {
        if (inPlace_) {
            if (!committed_ && !backup_.empty()) PutBackOldContent();
            return;
        }
        // Remove the new file only if the name still leads to it; one without a name goes as its
        // descriptor is closed.
        struct stat st {};
        if (!tempPath_.empty() && ::lstat(tempPath_.c_str(), &st) == 0 && SameFile(st, tempStat_))
            ::unlink(tempPath_.c_str());
        SignalRemoval::Remove(removalSlot_);
    }

    // Writes at once: the run hands over large pieces. Nothing reaches the save path before
    // Commit either way.
    std::int64_t Write(const char* data, std::int64_t count) override {
        if (!out_ || count < 0 || failed_) return -1;
        const std::int64_t stored = WriteAll(data, count);
        if (stored != count) {
            failed_ = true;
            last_ = SystemFailure(FileStep::WriteSave);
            if (inPlace_) PutBackOldContent();
        }
        return stored == 0 && count > 0 ? -1 : stored;
    }

    bool Commit() override {
        if (!out_ || failed_) return false;
        // Whole, the new file may be read as the save file is: it gets its owner, group and mode
        // only now.
        if (!inPlace_ && !(Allow(SaveStep::Attributes) && GiveAttributes()))
            return Failed(FileStep::PutInPlace);
        // The document reaches the device before it takes the save path's place: a write error
        // the device reports only now fails the run, with the old save file still whole.
        if (settings_.durable && !(Allow(SaveStep::Flush) && FlushFile(out_))) {
            Failed(FileStep::FlushSave);
            if (inPlace_) PutBackOldContent();
            return false;
        }
        if (inPlace_) {
            // The new content is on the device: the old one is no longer needed. A backup that
            // cannot be removed is found, and reported, by the next run.
            committed_ = true;
            if (Allow(SaveStep::RemoveBackup)) ::unlink(backup_.c_str());
            if (!out_.Close()) return Failed(FileStep::WriteSave);
            return true;
        }
        if (!PutInPlace()) return false;
        held_.Reset();
        committed_ = true;
        // The rename is on the device only with its folder. A failure there is reported, though
        // the new document stays at the save path.
        if (settings_.durable && !FlushEntry()) return Failed(FileStep::FlushFolder);
        // Flushed, the file has nothing left for the close to report; unflushed (--no-sync), a
        // late write error is still reported.
        if (!out_.Close()) return Failed(FileStep::WriteSave);
        return true;
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    // A step the test seam refuses fails as an input/output error of the system would.
    bool Allow(SaveStep step) const {
        if (!settings_.watch || settings_.watch(step)) return true;
        errno = EIO;
        return false;
    }

    bool Failed(FileStep step) {
        last_ = SystemFailure(step);
        return false;
    }

    // The new file takes the save path's place. A save path where nothing was when the run looked
    // gets it only if nothing is there still: a file made meanwhile is someone else's.
    bool PutInPlace() {
        const bool createNew = saveMode_ == SaveMode::CreateNew;
        const auto refused = [this, createNew] {
            if (createNew && errno == EEXIST) {
                last_ = FileFailure(FileStep::PutInPlace, FileRefusal::Appeared);
                return false;
            }
            return Failed(FileStep::PutInPlace);
        };
        if (tempPath_.empty()) {
            // Without a name: a new save path is given to it at once, where a link may not
            // replace anything. Else it gets a name of its own first, which the rename then moves.
            if (createNew) {
                if (!(Allow(SaveStep::Link) && LinkAs(target_))) return refused();
                return true;
            }
            if (!LinkUnderTempName()) return Failed(FileStep::PutInPlace);
        }
        if (!Allow(SaveStep::Rename) || !(createNew ? RenameNoReplace(tempPath_, target_)
                                                    : ::rename(tempPath_.c_str(), target_.c_str()) == 0))
            return refused();
        tempPath_.clear();  // the new file is the save file now
        SignalRemoval::Remove(std::exchange(removalSlot_, -1));
        return true;
    }

    // Gives the file without a name the name `name`; EEXIST where something has it.
    bool LinkAs(const fs::path& name) {
        const std::string self = "/proc/self/fd/" + std::to_string(out_.Get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return false;
        return ::linkat(out_.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    }

    // Gives the file without a name a fresh ".kovrin-*.tmp" name beside the save path, published
    // for removal by a signal in the same breath.
    bool LinkUnderTempName() {
        std::mt19937 random = Seeded();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path name = TempName(FolderOf(target_), random);
            const SignalsHeld held;
            if (!Allow(SaveStep::Link)) return false;
            if (LinkAs(name)) {
                tempPath_ = name;
                removalSlot_ = SignalRemoval::Add(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // Writes the save path's new entry out to the device, so that the rename survives a power cut:
    // through its folder, or where the folder cannot be opened (one that may be written but not
    // read), with the whole file system that holds the file.
    bool FlushEntry() {
        if (Allow(SaveStep::FlushFolder)) {
            if (const Fd folder = OpenFile(FolderOf(target_), O_RDONLY | O_DIRECTORY)) {
                int result = -1;
                do {
                    result = ::fsync(folder.Get());
                } while (result != 0 && errno == EINTR);
                // A file system that cannot flush a folder has nothing there to lose.
                return result == 0 || errno == EINVAL || errno == ENOTSUP;
            }
        }
        return Allow(SaveStep::SyncFileSystem) && ::syncfs(out_.Get()) == 0;
    }

    // The replaced file's owner and group go to the new file, as far as this process may give
    // them: the superuser gives both, another user the group where it is a member of it. Setuid
    // and setgid stay only with the owner they were set by, setgid only with its group.
    bool GiveAttributes() {
        mode_t mode = permissions_;
        if (replaced_) {
            bool ownerKept = replaced_->st_uid == tempStat_.st_uid;
            bool groupKept = replaced_->st_gid == tempStat_.st_gid;
            if (!ownerKept || !groupKept) {
                const bool superuser = ::geteuid() == 0;
                const uid_t owner = superuser ? replaced_->st_uid : static_cast<uid_t>(-1);
                if (::fchown(out_.Get(), owner, replaced_->st_gid) == 0) {
                    ownerKept = ownerKept || superuser;
                    groupKept = true;
                }
            }
            if (!ownerKept) mode &= ~mode_t{S_ISUID | S_ISGID};
            if (!groupKept) mode &= ~mode_t{S_ISGID};
        }
        // After the owner: a change of owner clears setuid and setgid.
        return ::fchmod(out_.Get(), mode) == 0;
    }

    // Stores `count` bytes, however many calls it takes; returns how many were stored.
    std::int64_t WriteAll(const char* data, std::int64_t count) {
        std::int64_t total = 0;
        if (count > 0 && !Allow(SaveStep::Write)) return 0;
        while (total < count) {
            const auto chunk = static_cast<std::size_t>(std::min(count - total, kMaxTransfer));
            const ssize_t put = ::write(out_.Get(), data + total, chunk);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;  // a full disk and every other failure
            total += put;
        }
        return total;
    }

    // A run that wrote in place failed: the file gets its old content back from the backup, which
    // then goes. Where that fails (another program took the room meanwhile), the backup stays, and
    // the failure names it.
    void PutBackOldContent() {
        const fs::path backup = std::exchange(backup_, {});
        const Fd from = OpenFile(backup, O_RDONLY | O_NOFOLLOW);
        if (from && ::lseek(out_.Get(), 0, SEEK_SET) == 0 && ::ftruncate(out_.Get(), 0) == 0 &&
            CopyContent(from, out_) && FlushFile(out_)) {
            ::unlink(backup.c_str());
            return;
        }
        if (last_) last_->backup = backup;
    }

    SaveSettings settings_;
    SaveMode saveMode_ = SaveMode::Replace;
    Fd out_;
    bool failed_ = false;  // some bytes could not be stored: the file is incomplete
    bool inPlace_ = false;
    bool committed_ = false;
    std::optional<FileFailure> last_;
    fs::path backup_;       // in place: the durable copy of the old content, until it is not needed
    fs::path tempPath_;     // empty when writing in place, without a name, or once renamed into place
    int removalSlot_ = -1;  // where a signal finds the name to remove
    struct stat tempStat_ {};
    mode_t permissions_ = 0;  // the save file's permission bits
    std::optional<struct stat> replaced_;
    Fd held_;
    fs::path target_;
};

// Whether the kernel would follow the symbolic link `link` (lstat's answer) in `folder` under its
// fs.protected_symlinks rule: not in a sticky folder that everyone may write (such as /tmp),
// unless this user or the folder's owner owns the link. Planted there by another user, a link
// could lead a run of the superuser to any file.
bool MayFollow(const struct stat& link, const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

// Follows symbolic links at the end of `path` (those in its folders the kernel follows itself,
// under its own protected_symlinks rule) to the name that finally holds the file, whether or not it
// exists: `target`. A link the kernel's rule would not follow is refused whether or not the rule
// is on in this system (UnsafeLink); a loop is refused with ELOOP.
std::optional<FileFailure> ResolveLinks(const fs::path& path, fs::path& target) {
    fs::path current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = std::move(current);
            return std::nullopt;
        }
        if (!MayFollow(st, FolderOf(current)))
            return FileFailure(FileStep::CreateSave, FileRefusal::UnsafeLink);
        std::error_code error;
        const fs::path link = fs::read_symlink(current, error);
        if (error)
            return FileFailure(FileStep::CreateSave, FileRefusal::None,
                               static_cast<std::uint32_t>(error.value()));
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return FileFailure(FileStep::CreateSave, FileRefusal::None, ELOOP);
}

// Why a file that is not a regular file is refused.
FileRefusal RefusalOfKind(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? FileRefusal::Folder : FileRefusal::NotRegular;
}

// Opens the save file at `target` without truncating it, and keeps it only when it is a regular
// file other than the source and no one else holds it. Only after these checks may it be emptied.
// An invalid Fd, with `failure` set, when it is refused.
Fd OpenSaveTarget(const fs::path& target, const struct stat& source, std::optional<FileFailure>& failure) {
    Fd fd = OpenFile(target, O_RDWR | O_NONBLOCK | O_NOFOLLOW);
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0) {
        failure = SystemFailure(FileStep::CreateSave);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        failure = FileFailure(FileStep::CreateSave, RefusalOfKind(st));
        return {};
    }
    // Before the lock, which the run's own hold on the source would refuse.
    if (SameFile(st, source)) {
        failure = FileFailure(FileStep::CreateSave, FileRefusal::IsTheSource);
        return {};
    }
    if (!LockExclusive(fd)) {
        failure = SystemFailure(FileStep::CreateSave);
        return {};
    }
    return fd;
}

// Makes the new file in `folder`, for its owner alone and locked: without a name where the file
// system can make one (nothing can open it, and a run that is killed leaves nothing) and `nameless`
// asks for it, else under a ".kovrin-*.tmp" name of its own (`tempPath`), which a run that is
// killed leaves for a later run to remove. An invalid Fd (errno set) when none can be made.
Fd MakeTempFile(const fs::path& folder, bool nameless, fs::path& tempPath, struct stat& tempStat) {
    if (nameless && NamelessFilesCanBeLinked()) {
        Fd fd = OpenFile(folder, O_RDWR | O_TMPFILE, 0600);
        if (fd) {
            if (::fstat(fd.Get(), &tempStat) != 0 || !LockExclusive(fd)) return {};
            return fd;
        }
        // A file system without such files, or a kernel before them; any other error is final.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {};
    }
    std::mt19937 random = Seeded();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = TempName(folder, random);
        // For the owner alone until it is whole: nobody else can read a document being written.
        Fd fd = OpenFile(candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!fd) {
            if (errno == EEXIST) continue;
            return {};
        }
        // Ours only once locked: a run removing leftovers may have taken it in between, and then
        // removes it.
        if (!LockExclusive(fd)) {
            if (errno == EWOULDBLOCK) continue;
            const int error = errno;
            ::unlink(candidate.c_str());
            errno = error;
            return {};
        }
        struct stat now {};
        if (::fstat(fd.Get(), &tempStat) != 0 || ::lstat(candidate.c_str(), &now) != 0 ||
            !SameFile(now, tempStat))
            continue;
        tempPath = candidate;
        return fd;
    }
    errno = EEXIST;
    return {};
}

// False where the file may be written but a rename may not take its name: another owner's file in
// a folder with the sticky bit that is not ours either (the superuser may do both).
bool CanReplace(const struct stat& file, const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    const uid_t me = ::geteuid();
    return (st.st_mode & S_ISVTX) == 0 || me == 0 || file.st_uid == me || st.st_uid == me;
}

class PosixFileService final : public FileService {
public:
    explicit PosixFileService(SaveSettings settings) : settings_(std::move(settings)) {}

    bool FileExists(const fs::path& path) override {
        struct stat st {};
        if (path.empty()) return Missing(FileFailure(FileStep::OpenSource, FileRefusal::EmptyPath));
        if (::stat(path.c_str(), &st) != 0) return Missing(SystemFailure(FileStep::OpenSource));
        if (S_ISDIR(st.st_mode)) return Missing(FileFailure(FileStep::OpenSource, FileRefusal::Folder));
        return true;
    }

    std::unique_ptr<SourceFile> OpenRead(const fs::path& path) override {
        // Checked before opening too: opening a FIFO or a device can wait or have side effects.
        struct stat st {};
        if (path.empty()) return Refuse(FileStep::OpenSource, FileRefusal::EmptyPath);
        if (::stat(path.c_str(), &st) != 0) return Refuse(SystemFailure(FileStep::OpenSource));
        if (!S_ISREG(st.st_mode)) return Refuse(FileStep::OpenSource, RefusalOfKind(st));
        Fd fd = OpenFile(path, O_RDONLY | O_NONBLOCK);
        if (!fd || ::fstat(fd.Get(), &st) != 0 || !LockExclusive(fd))
            return Refuse(SystemFailure(FileStep::OpenSource));
        if (!S_ISREG(st.st_mode)) return Refuse(FileStep::OpenSource, RefusalOfKind(st));
        if (st.st_size > 0) return std::make_unique<PosixSourceFile>(std::move(fd));
        // A file whose size says 0 may still yield bytes (the system's own files in /proc): it is
        // read to its end into a copy, as standard input is, since the run needs the length.
        Fd spooled;
        if (!Spool(fd.Get(), spooled)) return Refuse(SystemFailure(FileStep::ReadSource));
        return std::make_unique<PosixSourceFile>(std::move(fd), FileStep::ReadSource, std::move(spooled));
    }

    std::unique_ptr<SaveFile> Create(const fs::path& path, const SourceFile& source, SaveMode mode) override {
        const auto* ours = dynamic_cast<const PosixSourceFile*>(&source);
        struct stat sourceStat {};
        if (path.empty()) return Refuse(FileStep::CreateSave, FileRefusal::EmptyPath);
        if (ours == nullptr || ::fstat(ours->Descriptor(), &sourceStat) != 0)
            return Refuse(FileFailure(FileStep::CreateSave));

        fs::path target;
        if (auto refused = ResolveLinks(path, target)) return Refuse(std::move(*refused));

        // An existing save file is checked and locked before anything is made or changed, and
        // stays locked until the save file is dropped.
        Fd held;
        struct stat old {};
        if (::lstat(target.c_str(), &old) == 0) {
            if (!S_ISREG(old.st_mode)) return Refuse(FileStep::CreateSave, RefusalOfKind(old));
            if (mode == SaveMode::CreateNew) return Refuse(FileStep::CreateSave, FileRefusal::Appeared);
            held = OpenSaveTarget(target, sourceStat, last_);
            if (!held) return nullptr;
            if (::fstat(held.Get(), &old) != 0) return Refuse(SystemFailure(FileStep::CreateSave));
            // An earlier run that was writing this file in place was ended: what the file holds may
            // be half written, and only the user can tell which content to keep.
            if (auto left = LeftBackup(target, old))
                return Refuse(
                    FileFailure(FileStep::CreateSave, FileRefusal::BackupLeftOver, 0, std::move(*left)));
        } else if (errno != ENOENT) {
            return Refuse(SystemFailure(FileStep::CreateSave));
        }

        const fs::path folder = FolderOf(target);
        RemoveLeftoversOnce(folder);
        std::optional<FileFailure> noTemp;
        if (!held || CanReplace(old, folder)) {
            fs::path tempPath;
            struct stat tempStat {};
            const SignalsHeld signalsHeld;
            if (Fd temp = Allow(SaveStep::NewFile)
                              ? MakeTempFile(folder, settings_.namelessTemporary, tempPath, tempStat)
                              : Fd()) {
                const int removalSlot = tempPath.empty() ? -1 : SignalRemoval::Add(tempPath);
                // The replaced file's permission bits, or those a new file gets.
                const mode_t permissions = held ? old.st_mode & 07777 : 0666 & ~CreationMask();
                std::optional<struct stat> replaced;
                if (held) replaced = old;
                return std::make_unique<PosixSaveFile>(settings_, mode, std::move(temp), std::move(tempPath),
                                                       removalSlot, tempStat, permissions, replaced,
                                                       std::move(held), std::move(target));
            }
            noTemp = SystemFailure(FileStep::CreateSave);
        }

        // No new file can take the save path's place: an existing save file is written in place,
        // once a durable copy of its old content is made, which puts it back if the run fails and
        // outlives a run that is killed.
        if (!held) return Refuse(*noTemp);
        fs::path backup;
        if (!(Allow(SaveStep::Backup) && MakeBackup(held, target, old, backup)))
            return Refuse(SystemFailure(FileStep::Backup));
        if (!(Allow(SaveStep::Empty) && ::ftruncate(held.Get(), 0) == 0)) {
            const FileFailure failure = SystemFailure(FileStep::WriteSave);
            ::unlink(backup.c_str());
            return Refuse(failure);
        }
        return std::make_unique<PosixSaveFile>(settings_, std::move(held), std::move(target),
                                               std::move(backup));
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    std::nullptr_t Refuse(FileFailure failure) {
        last_ = std::move(failure);
        return nullptr;
    }

    // Leftovers of killed runs are looked for once per folder in the life of the service, so that
    // many sources saved into one folder cost one look.
    void RemoveLeftoversOnce(const fs::path& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !swept_.emplace(st.st_dev, st.st_ino).second) return;
        RemoveLeftovers(folder);
    }
    std::nullptr_t Refuse(FileStep step, FileRefusal refusal) { return Refuse(FileFailure(step, refusal)); }

    // A step the test seam refuses fails as an input/output error of the system would.
    bool Allow(SaveStep step) const {
        if (!settings_.watch || settings_.watch(step)) return true;
        errno = EIO;
        return false;
    }

    // FileExists' answer for nothing that is a file there, and why.
    bool Missing(FileFailure failure) {
        last_ = std::move(failure);
        return false;
    }

    SaveSettings settings_;
    std::optional<FileFailure> last_;
    std::set<std::pair<dev_t, ino_t>> swept_;
};

// Standard output as the run's save file.
class StandardOutput final : public SaveFile {
public:
    explicit StandardOutput(bool durable) : durable_(durable) {}

    std::int64_t Write(const char* data, std::int64_t count) override {
        if (count > 0 && StandardOutputWasClosed()) {
            // Its descriptor holds /dev/null, which would take the page and say nothing.
            last_ = FileFailure(FileStep::WriteStandardOutput, FileRefusal::Closed);
            return -1;
        }
        std::int64_t total = 0;
        while (total < count) {
            const auto chunk = static_cast<std::size_t>(std::min(count - total, kMaxTransfer));
            const ssize_t put = ::write(STDOUT_FILENO, data + total, chunk);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // a closed pipe, a full disk
                last_ = SystemFailure(FileStep::WriteStandardOutput);
                break;
            }
            total += put;
        }
        return total == 0 && count > 0 ? -1 : total;
    }

    bool Commit() override {
        struct stat st {};
        if (!durable_ || ::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return true;
        int result = -1;
        do {
            result = ::fdatasync(STDOUT_FILENO);
        } while (result != 0 && errno == EINTR);
        if (result == 0 || errno == EINVAL) return true;
        last_ = SystemFailure(FileStep::WriteStandardOutput);
        return false;
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    bool durable_;
    std::optional<FileFailure> last_;
};

}  // namespace

std::unique_ptr<SourceFile> SpoolStandardInput(std::optional<FileFailure>& failure) {
    const auto failed = [&failure] {
        failure = SystemFailure(FileStep::ReadStandardInput);
        return nullptr;
    };
    if (StandardInputWasClosed()) {
        // Its descriptor holds /dev/null, which would read as an empty text.
        failure = FileFailure(FileStep::ReadStandardInput, FileRefusal::Closed);
        return nullptr;
    }
    Fd spool;
    if (!Spool(STDIN_FILENO, spool)) return failed();
    // An empty input still needs a file of its own, for the run to open and hold.
    if (!spool) spool = MakeNamelessFile();
    if (!spool || !LockExclusive(spool)) return failed();
    return std::make_unique<PosixSourceFile>(std::move(spool), FileStep::ReadStandardInput);
}

std::unique_ptr<SaveFile> StandardOutputFile(bool durable) {
    return std::make_unique<StandardOutput>(durable);
}

std::unique_ptr<FileService> MakeFileService(SaveSettings settings) {
    return std::make_unique<PosixFileService>(std::move(settings));
}

}  // namespace kovrin::platform
