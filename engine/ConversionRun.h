#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/FileError.h"
#include "engine/Options.h"
#include "engine/SourceReader.h"

namespace kovrin {

// The buttons of a message box; the first one is the default.
enum class Buttons { Ok, OkCancel };

// The button that ended a message box. Esc and the close box answer Cancel.
enum class Answer { Ok, Cancel };

// What a message of a run is about.
enum class MessageKind {
    SourceMissing,  // no file at the source path; the run ends
    Overwrite,      // a file exists at the save path: may it be replaced?
    Succeeded,      // the document has been written
    FileError,      // a file operation failed; the run ended
};

// A message of a run: what happened, the path it concerns and the buttons to offer. The path is
// the source for SourceMissing, the save path for Overwrite and Succeeded, and for FileError the
// file at fault: the save path where the failure's step concerns the save file, else the source.
// The engine has no words for it: each front end words it (messages/).
struct Message {
    Message(MessageKind messageKind, std::filesystem::path messagePath, Buttons messageButtons,
            std::optional<FileFailure> messageFailure = std::nullopt)
        : kind(messageKind),
          path(std::move(messagePath)),
          buttons(messageButtons),
          failure(std::move(messageFailure)) {}

    MessageKind kind;
    std::filesystem::path path;
    Buttons buttons;
    // SourceMissing and FileError: what failed and why, where the file layer said so.
    std::optional<FileFailure> failure;
};

// Shows a modal message box: the windows use real boxes, the command line its console, tests a
// script.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual Answer Show(const Message& message) = 0;
};

// The save file of a run, held with sharing denied. Until Commit succeeds the user's file at the
// save path is untouched; destroying an uncommitted save file throws away what was written.
class SaveFile {
public:
    virtual ~SaveFile() = default;

    // Stores `count` bytes at the current position; returns how many were stored (-1: none).
    // A file layer may hold bytes back and hand them to the system later: a failure to store
    // them then shows at a later Write or at Commit.
    virtual std::int64_t Write(const char* data, std::int64_t count) = 0;

    // Closes the file and puts it in place at the save path. False when either fails.
    virtual bool Commit() = 0;

    // What made the last failing Write or Commit fail; nullopt where the file keeps no account.
    virtual std::optional<FileFailure> LastFailure() const { return std::nullopt; }
};

// What Create may do with a file at the save path when the new one takes its place.
enum class SaveMode {
    Replace,    // replace it: the user agreed, or the caller replaces whatever is there
    CreateNew,  // nothing was there when the run looked: a file made there meanwhile is kept, and
                // the save fails
};

// The platform's file operations that a run needs.
class FileService {
public:
    virtual ~FileService() = default;

    // True only when something other than a directory exists at `path`.
    virtual bool FileExists(const std::filesystem::path& path) = 0;

    // Opens a regular file for reading with sharing denied; nullptr when that fails.
    virtual std::unique_ptr<SourceFile> OpenRead(const std::filesystem::path& path) = 0;

    // Creates the save file with sharing denied; nullptr when the save path cannot be written or
    // names `source` by any name, in which case nothing is created or changed.
    virtual std::unique_ptr<SaveFile> Create(const std::filesystem::path& path, const SourceFile& source,
                                             SaveMode mode) = 0;

    // The same, replacing what is at the save path.
    std::unique_ptr<SaveFile> Create(const std::filesystem::path& path, const SourceFile& source) {
        return Create(path, source, SaveMode::Replace);
    }

    // What made the last failing call fail: FileExists answering false (a folder is refused as
    // such), OpenRead or Create returning nullptr. nullopt where the service keeps no account.
    virtual std::optional<FileFailure> LastFailure() const { return std::nullopt; }
};

// How a run ended.
enum class RunEnd {
    NoSource,       // the source path was empty: nothing shown, nothing touched
    SourceMissing,  // no file at the source path: said so
    Cancelled,      // the user kept the existing save file
    Succeeded,      // the save file was written; the window moves the focus to its quit button
    Failed,         // the file error message was shown
};

// What a run starts from.
struct RunInputs {
    std::filesystem::path source;
    std::filesystem::path save;
    ConversionOptions options;
};

// One whole conversion: checks both paths, asks before replacing an existing save file, writes
// the document and reports the outcome through `messages`. A save path where nothing was when the
// run looked is created new: a file made there during the run is not replaced. The title and href
// are encoded by `encoder` as the engine is set up, inside the run. What the source's first bytes
// decide (its byte order mark, the encoding found where the options ask for it, the line end) is
// settled once the source is open (OpenSourceText).
RunEnd RunConversion(const std::filesystem::path& source, const std::filesystem::path& save,
                     const ConversionOptions& options, MessageService& messages, FileService& files,
                     const TextEncoder& encoder);

// The same, with the inputs read by `read` as the run's first step, inside its guarded block: a
// front end whose inputs need converting (typed text to paths) ends a failure there on the run's
// own error path.
RunEnd RunConversion(const std::function<RunInputs()>& read, MessageService& messages, FileService& files,
                     const TextEncoder& encoder);

}  // namespace kovrin
