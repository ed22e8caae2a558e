/*
 * Stands in for the disk, the message window and the text encoder, so that a conversion can be run
 * and checked in memory. The source and save objects that MemoryFiles hands out keep a reference
 * to it: they read and change its map of files, consume its injected faults and append to its log,
 * so it must outlive them. Saved bytes stay in the save object until Commit stores them in the
 * map. EngineBody goes round all this and drives the engine's body step directly, from a
 * MemorySource through a reader into a sink that gathers the output.
 */
#include "tests/support/MemoryFiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/ByteSink.h"
#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "messages/Messages.h"
#include "platform/Unicode.h"

namespace kovrin::testing {

namespace {

// Gives the bytes that are there, up to `count`: from 10 bytes, a read of 5 at offset 8 copies 2.
// At or past the end it returns 0, which keeps the end of a file distinct from the -1 of a failed
// read.
std::int64_t CopyOut(const std::string& bytes, std::int64_t offset, char* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (offset >= size || count <= 0) return 0;
    const std::int64_t n = std::min(count, size - offset);
    std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(n));
    return n;
}

class MemorySourceFile : public SourceFile {
public:
    MemorySourceFile(MemoryFiles& owner, std::filesystem::path path) : owner_(owner), path_(std::move(path)) {
        ++owner_.openSources;
    }
    ~MemorySourceFile() override {
        --owner_.openSources;
        owner_.log.push_back("close " + path_.string());
    }
    // Looked up in the map at each call, not copied at opening, so a change to the file during a
    // run shows at once.
    std::int64_t Length() override { return static_cast<std::int64_t>(owner_.files[path_].size()); }
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
        std::string& bytes = owner_.files[path_];
        // Cuts the file in the shared map itself, so the loss lasts. A Length asked before the
        // first read still gives the old size, and that mismatch is what the fault is for.
        if (owner_.shrinksTo && static_cast<std::int64_t>(bytes.size()) > *owner_.shrinksTo)
            bytes.resize(static_cast<std::size_t>(*owner_.shrinksTo));
        // With the fault at 100, a read of 20 at offset 90 is cut to 10 bytes, and the next one,
        // at 100, fails with -1.
        if (owner_.readFailsAt && offset + count > *owner_.readFailsAt) {
            if (offset >= *owner_.readFailsAt) return -1;
            count = *owner_.readFailsAt - offset;
        }
        return CopyOut(bytes, offset, buffer, count);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    MemoryFiles& owner_;
    std::filesystem::path path_;
};

class MemorySaveFile : public SaveFile {
public:
    MemorySaveFile(MemoryFiles& owner, std::filesystem::path path, SaveMode mode)
        : owner_(owner), path_(std::move(path)), mode_(mode) {
        ++owner_.openSaves;
    }
    ~MemorySaveFile() override {
        --owner_.openSaves;
        if (!committed_) owner_.log.push_back("discard " + path_.string());
    }
    std::int64_t Write(const char* data, std::int64_t count) override {
        // The exchange empties `appears`, so the foreign file is put there once, and a later write
        // cannot restore it.
        if (owner_.appears) owner_.files[path_] = *std::exchange(owner_.appears, std::nullopt);
        std::int64_t stored = count;
        if (owner_.diskSpace) {
            // The space is one budget shared by the save files: with 10 bytes left, a write of 25
            // stores 10, returns 10 and leaves 0. The log still shows the 25 asked for.
            stored = std::clamp<std::int64_t>(*owner_.diskSpace, 0, count);
            *owner_.diskSpace -= stored;
        }
        content_.append(data, static_cast<std::size_t>(stored));
        owner_.log.push_back("write " + std::to_string(count));
        return stored;
    }
    bool Commit() override {
        owner_.log.push_back("commit " + path_.string());
        if (owner_.commitFails) return false;
        // Looks again at commit time, since a file may have turned up after Create. The existing
        // file is left as it is, and LastFailure then tells why. A refused commit leaves
        // `committed_` false, so the destructor logs a discard.
        if (mode_ == SaveMode::CreateNew && owner_.files.contains(path_)) {
            last_ = FileFailure(FileStep::PutInPlace, FileRefusal::Appeared);
            return false;
        }
        owner_.files[path_] = content_;
        committed_ = true;
        return true;
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    MemoryFiles& owner_;
    std::filesystem::path path_;
    SaveMode mode_;
    std::string content_;
    bool committed_ = false;
    std::optional<FileFailure> last_;
};

}  // namespace

bool MemoryFiles::FileExists(const std::filesystem::path& path) {
    log.push_back("exists " + path.string());
    return files.contains(path);
}

std::unique_ptr<SourceFile> MemoryFiles::OpenRead(const std::filesystem::path& path) {
    // Logged before the checks, so a refused opening is in the log too.
    log.push_back("open " + path.string());
    if (openFails || !files.contains(path)) return nullptr;
    return std::make_unique<MemorySourceFile>(*this, path);
}

std::unique_ptr<SaveFile> MemoryFiles::Create(const std::filesystem::path& path, const SourceFile& source,
                                              SaveMode mode) {
    log.push_back((mode == SaveMode::CreateNew ? "create new " : "create ") + path.string());
    // A source of another class gives null here and so never counts as the file being saved to.
    const auto* memorySource = dynamic_cast<const MemorySourceFile*>(&source);
    const bool isSource = memorySource != nullptr && memorySource->Path() == path;
    if (createFails || isSource || path.empty() || folders.contains(path)) return nullptr;
    // A bare name such as "a.txt" has no parent and needs no folder, while "out/a.txt" needs "out"
    // in `folders`.
    if (path.has_parent_path() && !folders.contains(path.parent_path())) return nullptr;
    return std::make_unique<MemorySaveFile>(*this, path, mode);
}

Answer ScriptedMessages::Show(const Message& message) {
    shown.push_back({messages::BoxText(message), std::string(messages::Caption(message.kind)),
                     message.buttons, message.kind, message.path, message.failure});
    if (answers.empty()) return Answer::Ok;
    const Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

std::string BytesAsTyped::Utf8FromUtf16OrReplace(std::string_view utf16, bool bigEndian, bool last,
                                                 std::size_t& used) const {
    return text::Utf8FromUtf16BytesOrReplace(utf16, bigEndian, last, used);
}

namespace {

// Under AddressSanitizer a sink's first room of two pieces (2 MiB at the default piece) is memory
// mapped afresh with its shadow each time, a millisecond or more, and the comparisons make
// hundreds of thousands of bodies. Where even the largest body the source can make (a few bytes
// of markup per byte) stays below the piece, the piece is never reached, so a piece above the
// default, whose room grows as the body needs it, hands on the same bytes at the same moments.
std::size_t SinkPiece(std::size_t piece, std::size_t sourceSize) {
#if defined(__SANITIZE_ADDRESS__)
    // With a piece of 1 MiB, a source of up to 65,279 bytes takes the larger piece, as 16 * 65,279
    // + 4096 is just below 1,048,576.
    if (piece >= ByteSink::kDefaultPieceSize && 16 * sourceSize + 4096 < piece)
        return 2 * ByteSink::kDefaultPieceSize;
#else
    static_cast<void>(sourceSize);
#endif
    return piece;
}

}  // namespace

std::string EngineBody(const std::string& source, bool tagP, bool tagBr, std::size_t block,
                       std::int64_t chunk, std::size_t piece, const TextLayout& layout) {
    ConversionOptions options;
    options.tagP = tagP;
    options.tagBr = tagBr;
    return EngineBody(source, options, block, chunk, piece, layout);
}

std::string EngineBody(const std::string& source, const ConversionOptions& options, std::size_t block,
                       std::int64_t chunk, std::size_t piece, const TextLayout& layout) {
    class GatheringSink final : public ByteSink {
    public:
        using ByteSink::ByteSink;
        std::string body;

    private:
        void Deliver(std::string_view bytes) override { body += bytes; }
    };
    MemorySource file(source, chunk);
    const auto size = static_cast<std::int64_t>(source.size());
    SourceReader reader(file, size, block);
    FileProc engine;
    engine.options = options;
    engine.layout = layout;
    GatheringSink sink(SinkPiece(piece, source.size()));
    engine.TagBody(reader, sink);
    // Hands on the rest that did not fill a piece; without it the end of the body would be
    // missing.
    sink.Flush();
    return sink.body;
}

MemorySource::MemorySource(std::string bytes, std::int64_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}

std::int64_t MemorySource::Length() {
    return static_cast<std::int64_t>(bytes_.size());
}

std::int64_t MemorySource::ReadAt(std::int64_t offset, char* buffer, std::int64_t count) {
    // With a chunk of 3, a request for 10 bytes gets 3, so the caller has to go on reading from
    // the new offset.
    return CopyOut(bytes_, offset, buffer, std::min(count, chunk_));
}

}  // namespace kovrin::testing
