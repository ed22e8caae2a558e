#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kovrin {

// The step of a run at which a file operation failed; it also says which file is at fault.
enum class FileStep {
    OpenSource,           // opening the source
    ReadSource,           // reading it
    ReadStandardInput,    // reading standard input, the source "-" of the command line
    CreateSave,           // making the save file beside the save path, or taking the one there
    WriteSave,            // writing the document into it
    FlushSave,            // writing it out to the device
    PutInPlace,           // putting it at the save path
    FlushFolder,          // writing the save path's folder out to the device
    Backup,               // keeping the old content of a save file written in place
    WriteStandardOutput,  // writing standard output, the command line's "-o -"
};

// True when the step's file is the source (or standard input), false for the save file.
constexpr bool ConcernsSource(FileStep step) {
    return step == FileStep::OpenSource || step == FileStep::ReadSource ||
           step == FileStep::ReadStandardInput;
}

// Why the file layer refused a file where no call of the system failed (or where the system's
// error would not say it).
enum class FileRefusal {
    None,            // the system's error says why
    EmptyPath,       // no path was given
    Folder,          // the path names a folder
    NotRegular,      // a device, FIFO or socket
    IsTheSource,     // the save path names the source
    Shrank,          // the source ended before the length it reported
    Appeared,        // a file was made at the save path during the run, where none was to be replaced
    UnsafeLink,      // a symbolic link in a shared folder (sticky, world-writable) of another owner
    DanglingLink,    // a symbolic link that leads to nothing, where one is not followed
    ReadOnly,        // a file marked read-only
    Device,          // a device name (Windows: NUL, CON, COM1, \\.\...)
    Closed,          // the standard stream was closed when the program started
    BackupLeftOver,  // an earlier run writing in place ended early and left its backup
};

// What failed, and why: the step, the file layer's own refusal or the system's error number
// (errno on Linux, GetLastError on Windows; 0 when there is none), and a backup that holds the
// save file's old content where one is kept.
struct FileFailure {
    explicit FileFailure(FileStep failedStep, FileRefusal why = FileRefusal::None, std::uint32_t error = 0,
                         std::filesystem::path keptBackup = {})
        : step(failedStep), refusal(why), systemError(error), backup(std::move(keptBackup)) {}

    FileStep step;
    FileRefusal refusal;
    std::uint32_t systemError;
    std::filesystem::path backup;

    bool operator==(const FileFailure&) const = default;
};

// The failure a file layer accounted for, or the bare step where it keeps no account.
inline FileFailure ReportedOr(const std::optional<FileFailure>& reported, FileStep step) {
    return reported ? *reported : FileFailure{step};
}

// A failure inside a conversion run; the run's one handler turns it into the file error message,
// naming the file at fault and the cause where the failure is known.
class FileError : public std::runtime_error {
public:
    explicit FileError(const char* what) : std::runtime_error(what), failure_(FileStep::ReadSource) {}
    explicit FileError(FileFailure failure)
        : std::runtime_error("a file operation failed"), failure_(std::move(failure)), known_(true) {}

    // False for a failure raised without the file layer's account of it.
    bool Known() const { return known_; }
    const FileFailure& Failure() const { return failure_; }

private:
    FileFailure failure_;
    bool known_ = false;
};

}  // namespace kovrin
