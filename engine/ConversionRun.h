#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Options.h"
#include "engine/SourceReader.h"

namespace kovrin {

// The buttons of a message box; the first one is the default.
enum class Buttons { Ok, OkCancel };

// The button that ended a message box. Esc and the close box answer Cancel.
enum class Answer { Ok, Cancel };

// Shows a modal message box: the window uses real boxes, the command line its console, tests a
// script. Texts and captions are UTF-8. A path in a text is the path's UTF-8 form: on Linux its
// bytes exactly as the file system holds them (UTF-8 in practice), on Windows converted.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual Answer Show(const std::string& text, const std::string& caption, Buttons buttons) = 0;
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
    virtual std::unique_ptr<SaveFile> Create(const std::filesystem::path& path,
                                             const SourceFile& source) = 0;
};

// How a run ended.
enum class RunEnd {
    NoSource,       // the source path was empty: nothing shown, nothing touched
    SourceMissing,  // no file at the source path: said so
    Cancelled,      // the user kept the existing save file
    Succeeded,      // the save file was written; the window moves the focus to its quit button
    Failed,         // the file error message was shown
};

namespace messages {
inline constexpr const char* kSourceMissing = "\n\nこのファイルはありません。処理を中止します。";
inline constexpr const char* kSourceMissingCaption = "KOVRIN - ファイル読み取りエラー";
inline constexpr const char* kOverwrite = "\n\nこのファイルは存在します。上書きしてもよいですか？";
inline constexpr const char* kOverwriteCaption = "KOVRIN - 保存ファイル";
inline constexpr const char* kSucceeded = "タグの追加が正常終了しました。";
inline constexpr const char* kSucceededCaption = "KOVRIN - 正常終了";
inline constexpr const char* kFileError = "ファイル操作時にエラーが発生しました。";
inline constexpr const char* kFileErrorCaption = "KOVRIN - ファイルエラー";
}  // namespace messages

// One whole conversion: checks both paths, asks before replacing an existing save file, writes
// the document and reports the outcome through `messages`. The title and href are encoded by
// `encoder` as the engine is set up, inside the run.
RunEnd RunConversion(const std::filesystem::path& source, const std::filesystem::path& save,
                     const ConversionOptions& options, MessageService& messages, FileService& files,
                     const TextEncoder& encoder);

}  // namespace kovrin
