// The fault table over the in-memory file service: one failure per row, each run once with no
// file at the save path and once with an old save file that must survive. After every run the
// source is byte-identical, the save path holds the old content (or nothing) unless the run
// succeeded, no file is left open, an uncommitted save file was thrown away, and the file error
// names the step that failed and the file at fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "engine/ConversionRun.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/WorkedExample.h"

namespace kovrin {
namespace {

namespace texts = testing::texts;

const std::string& kSource = testing::kExampleSource;
const std::string& kDocument = testing::kExampleDocument;
const std::string kOldSave = "old page\r\n";

const auto kHeadSize = static_cast<std::int64_t>(testing::kDefaultHead.size());
const auto kDocumentSize = static_cast<std::int64_t>(kDocument.size());
const auto kSourceSize = static_cast<std::int64_t>(kSource.size());

struct FaultRow {
    std::string name;
    std::function<void(testing::MemoryFiles&)> inject;
    std::optional<FileStep> fails;  // the step the file error names; none: the run succeeds
    std::filesystem::path save = "text.html";
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class FaultTable : public ::testing::TestWithParam<std::tuple<FaultRow, bool>> {};

TEST_P(FaultTable, EndsWithItsMessageAndLosesNothing) {
    const auto& [row, saveExists] = GetParam();
    const std::filesystem::path source = "text.txt";
    const std::filesystem::path& save = row.save;
    const bool saveIsSource = save == source;
    testing::MemoryFiles files;
    files.files[source] = kSource;
    if (saveExists && !saveIsSource) files.files[save] = kOldSave;
    row.inject(files);
    const auto before = files.files;
    testing::ScriptedMessages messages;

    const RunEnd end =
        RunConversion(source, save, ConversionOptions{}, messages, files, kovrin::testing::BytesAsTyped());

    const bool asked = (saveExists && !saveIsSource) || saveIsSource;
    ASSERT_EQ(messages.shown.size(), asked ? 2u : 1u);
    if (asked) {
        EXPECT_EQ(messages.shown.front().caption, texts::kOverwriteCaption);
    }
    const auto& last = messages.shown.back();
    EXPECT_EQ(files.openSources, 0);
    EXPECT_EQ(files.openSaves, 0);
    if (!row.fails) {
        EXPECT_EQ(end, RunEnd::Succeeded);
        EXPECT_EQ(last.text, texts::kSucceeded);
        EXPECT_EQ(files.files[save], kDocument);
    } else {
        EXPECT_EQ(end, RunEnd::Failed);
        EXPECT_EQ(last.text.substr(0, texts::kFileError.size() + 1), texts::kFileError + "\n");
        ASSERT_TRUE(last.failure.has_value());
        EXPECT_EQ(last.failure->step, *row.fails);
        EXPECT_EQ(last.path, ConcernsSource(*row.fails) ? source : save);
        EXPECT_EQ(last.caption, texts::kFileErrorCaption);
        EXPECT_EQ(last.buttons, Buttons::Ok);
        // Every file as it was, and nothing new: what was written never reached the save path.
        auto after = files.files;
        if (files.shrinksTo) after[source] = kSource;
        EXPECT_EQ(after, before);
    }
    // The source only shrinks when a row makes someone else shrink it.
    if (!files.shrinksTo) {
        EXPECT_EQ(files.files[source], kSource);
    }
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<FaultRow, bool>>& info) {
    return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_OldSaveFile" : "_NoSaveFile");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FaultTable,
    ::testing::Combine(
        ::testing::Values(
            FaultRow{"DiskFullAtFirstByte", [](auto& f) { f.diskSpace = 0; }, FileStep::WriteSave},
            FaultRow{"DiskFullInTheHead", [](auto& f) { f.diskSpace = 10; }, FileStep::WriteSave},
            FaultRow{"DiskFullRightAfterTheHead", [](auto& f) { f.diskSpace = kHeadSize; },
                     FileStep::WriteSave},
            FaultRow{"DiskFullInAParagraph", [](auto& f) { f.diskSpace = kHeadSize + 7; },
                     FileStep::WriteSave},
            FaultRow{"DiskFullInTheTail", [](auto& f) { f.diskSpace = kDocumentSize - 1; },
                     FileStep::WriteSave},
            FaultRow{"DiskExactlyLargeEnough", [](auto& f) { f.diskSpace = kDocumentSize; }, std::nullopt},
            FaultRow{"ReadFailsAtFirstByte", [](auto& f) { f.readFailsAt = 0; }, FileStep::ReadSource},
            FaultRow{"ReadFailsInsideTheSecondParagraph", [](auto& f) { f.readFailsAt = 14; },
                     FileStep::ReadSource},
            FaultRow{"ReadFailsAtLastByte", [](auto& f) { f.readFailsAt = kSourceSize - 1; },
                     FileStep::ReadSource},
            FaultRow{"ReadWouldFailPastTheEnd", [](auto& f) { f.readFailsAt = kSourceSize; }, std::nullopt},
            FaultRow{"SourceShrinksToNothing", [](auto& f) { f.shrinksTo = 0; }, FileStep::ReadSource},
            FaultRow{"SourceShrinksMidParagraph", [](auto& f) { f.shrinksTo = 8; }, FileStep::ReadSource},
            FaultRow{"SourceLosesItsLastByte", [](auto& f) { f.shrinksTo = kSourceSize - 1; },
                     FileStep::ReadSource},
            FaultRow{"CommitFails", [](auto& f) { f.commitFails = true; }, FileStep::PutInPlace},
            FaultRow{"SourceHeldByAnotherProgram", [](auto& f) { f.openFails = true; }, FileStep::OpenSource},
            FaultRow{"SaveFileHeldByAnotherProgram", [](auto& f) { f.createFails = true; },
                     FileStep::CreateSave},
            FaultRow{"SaveFolderMissing", [](auto&) {}, FileStep::CreateSave, "missing/text.html"},
            FaultRow{"SaveNamesTheSource", [](auto&) {}, FileStep::CreateSave, "text.txt"}),
        ::testing::Bool()),
    RowName);

}  // namespace
}  // namespace kovrin
