/*
 * Carries a source file through the engine into a save file and turns the outcome into one RunEnd.
 * The path checks and the overwrite question come first; then the engine is set up, both files are
 * opened, and frame 0, the body and frame 1 pass in that order through one sink. Failed file steps
 * are thrown as FileError, so they meet in a single tail that closes the files before it shows the
 * message.
 */
#include "engine/ConversionRun.h"

#include "engine/ByteSink.h"
#include "engine/FileError.h"
#include "engine/FileProc.h"
#include "engine/SourceText.h"

namespace kovrin {

namespace {

// Hands the document to the save file in large pieces.
class SaveFileSink final : public ByteSink {
public:
    explicit SaveFileSink(SaveFile& file) : file_(file) {}

private:
    void Deliver(std::string_view piece) override {
        const auto count = static_cast<std::int64_t>(piece.size());
        // A short count is a failure just as -1 is: there is no retry for the remainder.
        if (file_.Write(piece.data(), count) != count)
            throw FileError(ReportedOr(file_.LastFailure(), FileStep::WriteSave));
    }

    SaveFile& file_;
};

}  // namespace

RunEnd RunConversion(const std::filesystem::path& source, const std::filesystem::path& save,
                     const ConversionOptions& options, MessageService& messages, FileService& files,
                     const TextEncoder& encoder) {
    return RunConversion([&] { return RunInputs{source, save, options}; }, messages, files, encoder);
}

RunEnd RunConversion(const std::function<RunInputs()>& read, MessageService& messages, FileService& files,
                     const TextEncoder& encoder) {
    std::unique_ptr<FileProc> engine;
    std::unique_ptr<SourceFile> sourceFile;
    std::unique_ptr<SaveFile> saveFile;
    // These stand outside the try block so that the tail can still name the paths. If `read`
    // throws, both are still empty.
    std::filesystem::path source;
    std::filesystem::path save;
    std::optional<FileFailure> failure;
    try {
        RunInputs in = read();
        source = std::move(in.source);
        save = in.save;
        if (source.empty()) return RunEnd::NoSource;
        if (!files.FileExists(source)) {
            messages.Show({MessageKind::SourceMissing, source, Buttons::Ok, files.LastFailure()});
            return RunEnd::SourceMissing;
        }
        const bool saveExists = files.FileExists(in.save);
        if (saveExists &&
            messages.Show({MessageKind::Overwrite, in.save, Buttons::OkCancel}) == Answer::Cancel) {
            return RunEnd::Cancelled;
        }

        // Set up before either file is opened, so a failure here leaves no save file created.
        engine = std::make_unique<FileProc>(MakeFileProc(in.options, encoder));

        sourceFile = files.OpenRead(source);
        if (!sourceFile) throw FileError(ReportedOr(files.LastFailure(), FileStep::OpenSource));
        saveFile = files.Create(in.save, *sourceFile, saveExists ? SaveMode::Replace : SaveMode::CreateNew);
        if (!saveFile) throw FileError(ReportedOr(files.LastFailure(), FileStep::CreateSave));

        const std::int64_t size = sourceFile->Length();
        if (size < 0) throw FileError(ReportedOr(sourceFile->LastFailure(), FileStep::ReadSource));
        const SourceText text = OpenSourceText(*sourceFile, size, in.options, encoder);
        // The first engine was built from the options as given. It is rebuilt when the source's
        // first bytes changed the character code or the head encoding, and otherwise kept.
        if (text.options.charCodeIndex != in.options.charCodeIndex ||
            text.headEncoding != HeadEncoding(in.options))
            *engine = MakeFileProc(text.options, encoder, text.headEncoding);
        // Set after the possible rebuild, since assigning a new engine would overwrite it.
        engine->layout = text.layout;
        SourceReader reader(*text.file, text.size);

        SaveFileSink sink(*saveFile);
        sink.Append(engine->GetFrame(0));
        engine->TagBody(reader, sink);
        sink.Append(engine->GetFrame(1));
        // The sink's destructor delivers nothing, so without this the last bytes, short of a full
        // piece, would be missing from the committed file.
        sink.Flush();

        engine.reset();
        if (!saveFile->Commit()) throw FileError(ReportedOr(saveFile->LastFailure(), FileStep::PutInPlace));
        // Both files are held with sharing denied and the message box is modal, so they are
        // released before it opens.
        saveFile.reset();
        sourceFile.reset();

        messages.Show({MessageKind::Succeeded, in.save, Buttons::Ok});
        return RunEnd::Succeeded;
    } catch (const FileError& error) {
        if (error.Known()) failure = error.Failure();
    } catch (...) {
        // Every failure of a run ends here, out of memory included.
    }
    // An uncommitted save file discards what it holds, so the file the user had stays as it was.
    engine.reset();
    saveFile.reset();
    sourceFile.reset();
    // With no known failure the source is named, even if, say, memory ran out while the save file
    // was being written.
    const bool atSource = !failure || ConcernsSource(failure->step);
    messages.Show({MessageKind::FileError, atSource ? source : save, Buttons::Ok, failure});
    return RunEnd::Failed;
}

}  // namespace kovrin
