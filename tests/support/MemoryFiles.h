#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionRun.h"
#include "engine/TextLayout.h"

namespace kovrin::testing {

// A recording in-memory file service for the run's tests. Files are byte strings by path;
// a save file keeps what it is given apart until Commit puts it in place.
class MemoryFiles : public FileService {
public:
    std::map<std::filesystem::path, std::string> files;
    std::set<std::filesystem::path> folders;  // the save file's folder must be one of these

    // Faults to inject.
    bool openFails = false;                   // OpenRead fails (held by another program)
    bool createFails = false;                 // Create fails
    bool commitFails = false;                 // closing or renaming the save file fails
    std::optional<std::int64_t> readFailsAt;  // reads stop before this byte; a read from it fails
    std::optional<std::int64_t> shrinksTo;    // the source shrinks to this length at its first read
    std::optional<std::int64_t> diskSpace;    // bytes the save files may still store in all
    std::optional<std::string> appears;       // made at the save path by someone else at the first write

    // Every call in order: "exists <path>", "open <path>", "create <path>" (or "create new <path>"),
    // "write <count>",
    // "commit <path>", "discard <path>" (a save file dropped uncommitted), "close <path>".
    std::vector<std::string> log;
    int openSources = 0;  // source files open now
    int openSaves = 0;    // save files open now

    bool FileExists(const std::filesystem::path& path) override;
    std::unique_ptr<SourceFile> OpenRead(const std::filesystem::path& path) override;
    std::unique_ptr<SaveFile> Create(const std::filesystem::path& path, const SourceFile& source,
                                     SaveMode mode) override;
    using FileService::Create;
};

// Answers message boxes from a script (Ok once the script is used up) and records each box as
// the window words it.
class ScriptedMessages : public MessageService {
public:
    struct Box {
        std::string text;
        std::string caption;
        Buttons buttons;
        MessageKind kind;
        std::filesystem::path path;
        std::optional<FileFailure> failure;
    };
    std::vector<Answer> answers;
    std::vector<Box> shown;

    Answer Show(const Message& message) override;
};

// Keeps typed text as it is: the tests' titles and hrefs are already the bytes the page holds.
// UTF-16 sources are converted as the program converts them.
class BytesAsTyped final : public TextEncoder {
public:
    std::string Encode(std::string_view utf8, Encoding) const override { return std::string(utf8); }
    std::string Utf8FromUtf16OrReplace(std::string_view utf16, bool bigEndian, bool last,
                                       std::size_t& used) const override;
};

// A source held in memory that hands out at most `chunk` bytes per read, as a file may.
class MemorySource : public SourceFile {
public:
    explicit MemorySource(std::string bytes, std::int64_t chunk = std::numeric_limits<std::int64_t>::max());
    std::int64_t Length() override;
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override;

private:
    std::string bytes_;
    std::int64_t chunk_;
};

// Everything a run writes for `source` between the head and the tail text, read through a
// reader of `block` bytes from a file that delivers at most `chunk` bytes a read, and handed on
// by a sink in pieces of `piece` bytes, with the line end and rule of `layout`.
std::string EngineBody(const std::string& source, bool tagP, bool tagBr, std::size_t block = 4096,
                       std::int64_t chunk = 1 << 20, std::size_t piece = 1, const TextLayout& layout = {});
// The same with every option of `options` that marks the body up (p, br and the text's rewriting).
std::string EngineBody(const std::string& source, const ConversionOptions& options, std::size_t block,
                       std::int64_t chunk, std::size_t piece, const TextLayout& layout);

}  // namespace kovrin::testing
