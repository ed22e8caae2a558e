// The whole run through the in-memory file service, with one fault injected at a fuzzed byte.
// A run either succeeds with exactly the reference document at the save path, or ends with the
// file error message and every file as it was; it never leaves a file open.
//
// Input: byte 0 holds flags (bit 0 p, 1 br, 2 frame, 3 title, 4 encoding, 5 style sheet,
// 6 a save file exists, 7 the overwrite question is answered Cancel), byte 1 the encoding index
// as a signed byte, byte 2 the fault (its remainder by the number of faults) and the scan path
// the engine uses (the quotient), bytes 3-4 the byte at which it strikes, bytes 5 and 6 the
// lengths of the title and the style sheet href, which follow (their low four bits; bit 7 of
// byte 5: the encoding found in the source is declared; bits 4 to 6 of byte 6: the text's
// rewriting, escape, links and ruby); the rest is the source, whose first
// bytes decide its byte order mark, line end and found encoding as they do in a run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/ScanPaths.h"

namespace {

enum class FaultKind : std::uint8_t {
    None,
    OpenFails,
    CreateFails,
    CommitFails,
    ReadFailsAt,
    ShrinksTo,
    DiskFullAt,
    SaveIsSource,
    SaveFolderMissing,
    Count,
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "run_fuzzer: %s\n", what);
    std::abort();
}

// Edit boxes never hold a zero byte.
std::string EditBoxText(const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != 0) text += static_cast<char>(data[i]);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::uint8_t flags = data[0];
    const auto fault = static_cast<FaultKind>(data[2] % static_cast<std::uint8_t>(FaultKind::Count));
    const std::vector<kovrin::scan::Path> paths = kovrin::testing::SupportedScanPaths();
    const kovrin::testing::UsingScanPath using_(
        paths[data[2] / static_cast<std::uint8_t>(FaultKind::Count) % paths.size()]);
    const std::int64_t at = data[3] | (data[4] << 8);
    const std::size_t titleLength = data[5] % 16u;
    const std::size_t cssLength = data[6] % 16u;
    if (size < 7 + titleLength + cssLength) return 0;

    kovrin::ConversionOptions options;
    options.tagP = (flags & 1) != 0;
    options.tagBr = (flags & 2) != 0;
    options.tagHeader = (flags & 4) != 0;
    options.title = (flags & 8) != 0;
    options.charCode = (flags & 16) != 0;
    options.css = (flags & 32) != 0;
    options.charCodeIndex = static_cast<std::int8_t>(data[1]);
    options.charCodeFromSource = (data[5] & 128) != 0;
    options.escape = (data[6] & 16) != 0;
    options.links = (data[6] & 32) != 0;
    options.ruby = (data[6] & 64) != 0;
    options.titleText = EditBoxText(data + 7, titleLength);
    options.cssHref = EditBoxText(data + 7 + titleLength, cssLength);
    const std::size_t sourceStart = 7 + titleLength + cssLength;
    const std::string source(reinterpret_cast<const char*>(data) + sourceStart, size - sourceStart);
    const auto sourceSize = static_cast<std::int64_t>(source.size());

    const std::filesystem::path sourcePath = "source.txt";
    std::filesystem::path savePath = "page.html";
    if (fault == FaultKind::SaveIsSource) savePath = sourcePath;
    if (fault == FaultKind::SaveFolderMissing) savePath = "missing/page.html";
    const bool saveExists = (flags & 64) != 0 || fault == FaultKind::SaveIsSource;
    const bool cancel = saveExists && (flags & 128) != 0;

    kovrin::testing::MemoryFiles files;
    files.files[sourcePath] = source;
    if (saveExists && savePath != sourcePath) files.files[savePath] = "old page\r\n";
    files.openFails = fault == FaultKind::OpenFails;
    files.createFails = fault == FaultKind::CreateFails;
    files.commitFails = fault == FaultKind::CommitFails;
    if (fault == FaultKind::ReadFailsAt) files.readFailsAt = at;
    if (fault == FaultKind::ShrinksTo) files.shrinksTo = at;
    if (fault == FaultKind::DiskFullAt) files.diskSpace = at;
    const std::map<std::filesystem::path, std::string> before = files.files;

    kovrin::testing::ScriptedMessages messages;
    if (cancel) messages.answers.push_back(kovrin::Answer::Cancel);

    const kovrin::RunEnd end = kovrin::RunConversion(sourcePath, savePath, options, messages, files,
                                                     kovrin::testing::BytesAsTyped());

    if (files.openSources != 0 || files.openSaves != 0) Fail("a file was left open");
    if (saveExists) {
        if (messages.shown.empty()) Fail("no overwrite question");
        const auto& box = messages.shown.front();
        if (box.text != savePath.string() + kovrin::testing::texts::kOverwrite ||
            box.caption != kovrin::testing::texts::kOverwriteCaption ||
            box.buttons != kovrin::Buttons::OkCancel)
            Fail("wrong overwrite question");
    }
    if (cancel) {
        if (end != kovrin::RunEnd::Cancelled || messages.shown.size() != 1)
            Fail("Cancel did not end the run");
        if (files.files != before) Fail("a cancelled run changed a file");
        return 0;
    }
    if (messages.shown.size() != (saveExists ? 2u : 1u)) Fail("wrong number of message boxes");
    const auto& last = messages.shown.back();

    // The frame is the engine's own (its rules have tables of their own); the body the reference's.
    const std::string expected = kovrin::reference::Document(source, options);
    const bool fails =
        fault == FaultKind::OpenFails || fault == FaultKind::CreateFails || fault == FaultKind::CommitFails ||
        fault == FaultKind::SaveIsSource || fault == FaultKind::SaveFolderMissing ||
        ((fault == FaultKind::ReadFailsAt || fault == FaultKind::ShrinksTo) && at < sourceSize) ||
        (fault == FaultKind::DiskFullAt && at < static_cast<std::int64_t>(expected.size()));
    if (fails) {
        if (end != kovrin::RunEnd::Failed) Fail("a failing run did not end Failed");
        // The box's sentence, then a line naming the file and the cause where the file layer gave one.
        const std::string& sentence = kovrin::testing::texts::kFileError;
        if ((last.text != sentence && !last.text.starts_with(sentence + "\n")) ||
            last.caption != kovrin::testing::texts::kFileErrorCaption || last.buttons != kovrin::Buttons::Ok)
            Fail("a failing run did not show the file error message");
        auto after = files.files;
        // A source that shrank was changed by someone else; every other file must be as it was.
        if (fault == FaultKind::ShrinksTo) after[sourcePath] = source;
        if (after != before) Fail("a failed run changed a file");
        return 0;
    }
    if (end != kovrin::RunEnd::Succeeded) Fail("a run without a fault did not succeed");
    if (last.text != kovrin::testing::texts::kSucceeded ||
        last.caption != kovrin::testing::texts::kSucceededCaption || last.buttons != kovrin::Buttons::Ok)
        Fail("a successful run did not show the success message");
    auto want = before;
    want[savePath] = expected;
    if (files.files != want) Fail("the save file does not hold the reference document");
    return 0;
}
