// The fault table on real files through the Linux file layer: files held by another process, a
// small disk that fills during the head, a paragraph or the tail, a save folder that cannot be
// written (a read-only mount, an immutable folder), and a source cut short while it is read.
// After each run: the message expected, the source byte-identical, an old save file
// byte-identical (or the new document after success) and no file left over in the save folder.
// Rows that need root to mount or to set the immutable attribute are skipped with the reason
// where that is impossible.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/robustness/ScratchMount.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

namespace kovrin {
namespace {

namespace texts = testing::texts;

namespace fs = std::filesystem;

const std::string& kHead = testing::kDefaultHead;
const std::string& kTail = testing::kTail;
const std::string kOldSave = "old page\r\n";
constexpr std::size_t kPage = 4096;

// Everything one row sets up; members are released in reverse order, so the immutable
// attributes are cleared and the mount is gone before the folder is removed.
struct Case {
    testing::TempFolder folder;
    fs::path source;
    fs::path save;
    std::string sourceBytes = "One\r\nTwo\r\n\r\nThree";
    std::string document = kHead + "<p>\r\nOne<br>\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n" + kTail;
    ConversionOptions options;
    bool oldSave = false;
    std::unique_ptr<testing::ScratchMount> mount;
    std::unique_ptr<testing::FileLockHolder> holder;
    std::vector<fs::path> immutable;
    std::string skip;  // why the row cannot run on this machine

    // A save file written in place keeps its backup, where none can be made beside it, in a state
    // folder of the row's own rather than the user's.
    Case() { ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1); }
    ~Case() {
        ::unsetenv("XDG_STATE_HOME");
        for (const auto& path : immutable) testing::SetImmutable(path, false);
    }
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;

    // Puts the save folder on a tmpfs of `bytes` bytes.
    bool MountSaveFolder(std::size_t bytes) {
        fs::create_directory(save.parent_path());
        mount = std::make_unique<testing::ScratchMount>(save.parent_path(), bytes);
        if (!mount->Mounted()) skip = "no tmpfs can be mounted here: " + mount->Reason();
        return mount->Mounted();
    }
    bool MakeImmutable(const fs::path& path) {
        const std::string reason = testing::SetImmutable(path, true);
        if (!reason.empty()) {
            skip = "the immutable attribute cannot be set here: " + reason;
            return false;
        }
        immutable.push_back(path);
        return true;
    }
    // A body of paragraphs without markup-sensitive bytes, `size` bytes long in all.
    void UseSourceOf(std::size_t size, bool markup) {
        sourceBytes.assign(size, 'x');
        options.tagP = markup;
        options.tagBr = markup;
        document = kHead + (markup ? "<p>\r\n" + sourceBytes + "</p>\r\n" : sourceBytes) + kTail;
    }
};

enum class Outcome {
    Fails,
    Succeeds,
    Either,  // the file layer may write or refuse; either way nothing may be lost
};

struct RealFaultRow {
    std::string name;
    bool oldSave;
    std::function<void(Case&)> setup;  // before the source and any old save file are written
    // What a file error says after the path at fault; a step about the source names the source.
    std::string failure;
    Outcome outcome = Outcome::Fails;
};

void PrintTo(const RealFaultRow& row, std::ostream* out) {
    *out << row.name;
}

// A folder listing (sorted names, one space apart) with the save file's name added.
std::string WithSave(const std::string& listing) {
    std::vector<std::string> names{"text.html"};
    for (std::size_t from = 0; from < listing.size();) {
        const auto space = std::min(listing.find(' ', from), listing.size());
        names.push_back(listing.substr(from, space - from));
        from = space + 1;
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
    return out;
}

// Compares two byte strings; a difference is shown by length and the first bytes only, since the
// documents of the disk rows are many pages long.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const auto show = [](const std::string& bytes) {
        return std::to_string(bytes.size()) + " bytes beginning " +
               ::testing::PrintToString(bytes.substr(0, 40));
    };
    return ::testing::AssertionFailure() << "got " << show(actual) << ", expected " << show(expected);
}

class RealFault : public ::testing::TestWithParam<RealFaultRow> {};

TEST_P(RealFault, EndsWithItsMessageAndLosesNothing) {
    const RealFaultRow& row = GetParam();
    Case c;
    c.source = c.folder / "text.txt";
    c.save = c.folder / "out" / "text.html";
    c.oldSave = row.oldSave;
    fs::create_directory(c.save.parent_path());
    // The setup may change the source or mount over the save folder, so it comes first; the
    // files are written into whatever it left.
    row.setup(c);
    if (!c.skip.empty()) GTEST_SKIP() << c.skip;
    if (!fs::exists(c.source)) c.folder.Write("text.txt", c.sourceBytes);
    ASSERT_EQ(testing::ReadBytes(c.source), c.sourceBytes);
    if (c.oldSave) {
        ASSERT_EQ(testing::ReadBytes(c.save), kOldSave);
    }
    const std::string folderBefore = testing::ListFolder(c.save.parent_path());

    const auto files = platform::MakeFileService();
    testing::ScriptedMessages messages;
    const RunEnd end = RunConversion(c.source, c.save, c.options, messages, *files, testing::BytesAsTyped());

    ASSERT_EQ(messages.shown.size(), c.oldSave ? 2u : 1u);
    const auto& last = messages.shown.back();
    EXPECT_TRUE(SameBytes(testing::ReadBytes(c.source), c.sourceBytes)) << "the source changed";
    const bool succeeded = end == RunEnd::Succeeded;
    if (row.outcome != Outcome::Either) {
        EXPECT_EQ(succeeded, row.outcome == Outcome::Succeeds);
    }
    if (succeeded) {
        EXPECT_EQ(last.text, texts::kSucceeded);
        EXPECT_TRUE(SameBytes(testing::ReadBytes(c.save), c.document));
        EXPECT_EQ(testing::ListFolder(c.save.parent_path()),
                  c.oldSave ? folderBefore : WithSave(folderBefore));
    } else {
        EXPECT_EQ(end, RunEnd::Failed);
        const bool atSource = row.failure.starts_with("元のファイル");
        EXPECT_EQ(last.text,
                  texts::kFileError + "\n" + (atSource ? c.source : c.save).native() + ": " + row.failure);
        EXPECT_EQ(last.caption, texts::kFileErrorCaption);
        EXPECT_TRUE(SameBytes(testing::ReadBytes(c.save), c.oldSave ? kOldSave : "<missing>"))
            << "the save path does not hold what it held before the run";
        EXPECT_EQ(testing::ListFolder(c.save.parent_path()), folderBefore) << "a file was left over";
    }
}

// Writes the old save file now, before the disk is filled or the folder is locked.
void WriteOldSave(Case& c) {
    if (c.oldSave) c.folder.Write(c.save.lexically_relative(c.folder.Path()), kOldSave);
}

// A tmpfs save folder with `free` bytes left once any old save file is in it.
void SmallDisk(Case& c, std::size_t free) {
    if (!c.MountSaveFolder(16 * kPage)) return;
    WriteOldSave(c);
    // The filler sits beside the save folder's mount point, inside the mount.
    if (!testing::FillLeaving(c.save.parent_path(), "filler", free)) c.skip = "the tmpfs did not fill";
}

std::vector<RealFaultRow> Rows() {
    const std::string diskFull = "保存ファイルに書き込めません: " + texts::kDiskFull;
    std::vector<RealFaultRow> rows;
    for (const bool old : {false, true}) {
        const std::string suffix = old ? "_OldSaveFile" : "_NoSaveFile";
        rows.push_back({"SourceHeldByAnotherProcess" + suffix, old,
                        [](Case& c) {
                            WriteOldSave(c);
                            c.folder.Write("text.txt", c.sourceBytes);
                            c.holder = std::make_unique<testing::FileLockHolder>(c.source);
                            if (!c.holder->Held()) c.skip = "the other process could not lock the source";
                        },
                        "元のファイルを開けません: " + texts::kHeldElsewhere});
        // The disk is full before the first byte of the head.
        rows.push_back({"DiskFullInTheHead" + suffix, old, [](Case& c) { SmallDisk(c, 0); }, diskFull});
        // A page is left: the head fits, the first paragraph of 20,000 bytes does not.
        rows.push_back({"DiskFullInAParagraph" + suffix, old,
                        [](Case& c) {
                            c.UseSourceOf(20000, true);
                            SmallDisk(c, kPage);
                        },
                        diskFull});
        // Head and body fill two pages exactly; the tail finds no room.
        rows.push_back({"DiskFullInTheTail" + suffix, old,
                        [](Case& c) {
                            c.UseSourceOf(2 * kPage - kHead.size(), false);
                            SmallDisk(c, 2 * kPage);
                        },
                        diskFull});
        // The whole document fits exactly into what is left.
        rows.push_back({"DiskExactlyLargeEnough" + suffix, old,
                        [](Case& c) {
                            c.UseSourceOf(2 * kPage - kHead.size() - kTail.size(), false);
                            SmallDisk(c, 2 * kPage);
                        },
                        "", Outcome::Succeeds});
        rows.push_back({"SaveFolderOnAReadOnlyMount" + suffix, old,
                        [](Case& c) {
                            if (!c.MountSaveFolder(16 * kPage)) return;
                            WriteOldSave(c);
                            if (!c.mount->MakeReadOnly()) c.skip = c.mount->Reason();
                        },
                        "保存ファイルを作れません: 読み取り専用のファイルシステムです。"});
    }
    rows.push_back({"SaveFileHeldByAnotherProcess_OldSaveFile", true,
                    [](Case& c) {
                        WriteOldSave(c);
                        c.holder = std::make_unique<testing::FileLockHolder>(c.save);
                        if (!c.holder->Held()) c.skip = "the other process could not lock the save file";
                    },
                    "保存ファイルを作れません: " + texts::kHeldElsewhere});
    // Nothing can be created in an immutable folder, so there is no save file to write.
    rows.push_back({"SaveFolderImmutable_NoSaveFile", false,
                    [](Case& c) { c.MakeImmutable(c.save.parent_path()); },
                    "保存ファイルを作れません: " + texts::kAccessDenied});
    // An existing save file in an immutable folder can still be written, though no new file can
    // be made beside it: the file layer may write it in place or refuse.
    rows.push_back({"SaveFolderImmutable_OldSaveFile", true,
                    [](Case& c) {
                        WriteOldSave(c);
                        c.MakeImmutable(c.save.parent_path());
                    },
                    "保存ファイルを作れません: " + texts::kAccessDenied, Outcome::Either});
    // No new file can be made beside the old save file and the disk fills while the run writes:
    // the old save file must survive the failed run all the same.
    rows.push_back({"SaveFolderImmutableAndDiskFull_OldSaveFile", true,
                    [](Case& c) {
                        c.UseSourceOf(20000, true);
                        SmallDisk(c, kPage);
                        if (c.skip.empty()) c.MakeImmutable(c.save.parent_path());
                    },
                    diskFull});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, RealFault, ::testing::ValuesIn(Rows()), testing::RowName{});

// Another program cuts the source short while the run reads it. The Linux file layer's source is
// wrapped so that right after its first read the file on disk is truncated, as that program
// would; the run reads past the new end in its next block and must fail with nothing lost.
class ShrinkingSource : public SourceFile {
public:
    ShrinkingSource(std::unique_ptr<SourceFile> inner, fs::path path, std::int64_t to)
        : inner_(std::move(inner)), path_(std::move(path)), to_(to) {}
    const SourceFile& Inner() const { return *inner_; }
    std::int64_t Length() override { return inner_->Length(); }
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
        const std::int64_t got = inner_->ReadAt(offset, buffer, count);
        if (!shrunk_) fs::resize_file(path_, static_cast<std::uintmax_t>(to_));
        shrunk_ = true;
        return got;
    }

private:
    std::unique_ptr<SourceFile> inner_;
    fs::path path_;
    std::int64_t to_;
    bool shrunk_ = false;
};

class ShrinkingFiles : public FileService {
public:
    explicit ShrinkingFiles(std::int64_t to) : to_(to) {}
    bool FileExists(const fs::path& path) override { return inner_->FileExists(path); }
    std::unique_ptr<SourceFile> OpenRead(const fs::path& path) override {
        auto file = inner_->OpenRead(path);
        if (!file) return nullptr;
        return std::make_unique<ShrinkingSource>(std::move(file), path, to_);
    }
    std::unique_ptr<SaveFile> Create(const fs::path& path, const SourceFile& source, SaveMode mode) override {
        return inner_->Create(path, static_cast<const ShrinkingSource&>(source).Inner(), mode);
    }

private:
    std::unique_ptr<FileService> inner_ = platform::MakeFileService();
    std::int64_t to_;
};

TEST(RealShrink, SourceCutShortWhileReadIsAFileErrorAndNothingIsLost) {
    std::string paragraphs;
    while (paragraphs.size() < (std::size_t{3} << 20)) paragraphs += "One\r\nTwo\r\n\r\n";
    const std::int64_t shrinkTo = std::int64_t{3} << 19;  // half way, past the first block
    for (const bool oldSave : {false, true}) {
        SCOPED_TRACE(oldSave ? "old save file" : "no save file");
        testing::TempFolder folder;
        const fs::path source = folder.Write("text.txt", paragraphs);
        if (oldSave) folder.Write("text.html", kOldSave);
        const std::string listing = folder.Listing();
        ShrinkingFiles files(shrinkTo);
        testing::ScriptedMessages messages;

        EXPECT_EQ(RunConversion(source, folder / "text.html", ConversionOptions{}, messages, files,
                                testing::BytesAsTyped()),
                  RunEnd::Failed);

        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().text,
                  texts::kFileError + "\n" + source.native() +
                      ": 元のファイルを読めません: 読んでいる間にファイルが短くなりました。");
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(source)), shrinkTo);
        EXPECT_EQ(testing::ReadBytes(folder / "text.html"), oldSave ? kOldSave : "<missing>");
        EXPECT_EQ(folder.Listing(), listing) << "a file was left over";
    }
}

}  // namespace
}  // namespace kovrin
