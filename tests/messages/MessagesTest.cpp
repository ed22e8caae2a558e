// What the messages say of a failure: the file at fault, the step and the cause, in the box and
// on the command line alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/ConversionRun.h"
#include "messages/Messages.h"
#include "platform/SystemError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace kovrin::messages {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The same causes under each system's own error numbers, so that one table of rows serves both
// branches. The rows pass these numbers as a failed system call would leave them and expect the
// same words on either system.
constexpr std::uint32_t kDiskFull = ERROR_DISK_FULL;
constexpr std::uint32_t kHeld = ERROR_SHARING_VIOLATION;
constexpr std::uint32_t kDenied = ERROR_ACCESS_DENIED;
constexpr std::uint32_t kPipeClosed = ERROR_NO_DATA;
// 0x2F00 is 12032 in decimal, the number that the SystemErrorCause test below spells out in its
// expected text. The two must change together, as must 4000 and its text in the other branch.
constexpr std::uint32_t kUnknown = 0x2F00;
#else
constexpr auto kDiskFull = static_cast<std::uint32_t>(ENOSPC);
// A held file and a denied one need different numbers here, since the rows expect a different
// sentence for each.
constexpr auto kHeld = static_cast<std::uint32_t>(EWOULDBLOCK);
constexpr auto kDenied = static_cast<std::uint32_t>(EACCES);
constexpr auto kPipeClosed = static_cast<std::uint32_t>(EPIPE);
constexpr std::uint32_t kUnknown = 4000;
#endif

struct LineRow {
    std::string name;
    // Built from a step and a refusal, then, where a row needs them, a system error number and the
    // path of a kept backup.
    FileFailure failure;
    fs::path path;
    std::string line;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const LineRow& row, std::ostream* out) {
    *out << row.name;
}

class FailureLineTest : public ::testing::TestWithParam<LineRow> {};

TEST_P(FailureLineTest, NamesTheFileTheStepAndTheCause) {
    const LineRow& row = GetParam();
    const Message message(MessageKind::FileError, row.path, Buttons::Ok, row.failure);
    // The whole line is compared, so a changed separator, space or full stop fails the row as
    // well.
    EXPECT_EQ(FailureLine(message), row.line);
    // The window's box keeps the sentence and adds the line below it.
    EXPECT_EQ(BoxText(message), "ファイル操作時にエラーが発生しました。\n" + row.line);
}

// A line is path, step and cause joined by ": ". An empty path drops out with its separator, while
// "-" is printed like any other path. With no cause the step closes the sentence itself, as in
// NoCauseKnown. A kept backup adds one more sentence after a space. NumberWithoutWords takes its
// cause from SystemErrorCause, because that text differs between systems; the next test pins the
// text itself.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineTest,
    ::testing::Values(
        LineRow{"DiskFullWhileWriting", FileFailure(FileStep::WriteSave, FileRefusal::None, kDiskFull),
                "out.html", "out.html: 保存ファイルに書き込めません: ディスクの空き容量が足りません。"},
        LineRow{"SourceHeld", FileFailure(FileStep::OpenSource, FileRefusal::None, kHeld), "in.txt",
                "in.txt: 元のファイルを開けません: ほかのプログラムが使用中です。"},
        LineRow{"SaveMayNotBeWritten", FileFailure(FileStep::CreateSave, FileRefusal::None, kDenied),
                "out.html", "out.html: 保存ファイルを作れません: アクセスが許可されていません。"},
        LineRow{"SaveIsTheSource", FileFailure(FileStep::CreateSave, FileRefusal::IsTheSource), "in.txt",
                "in.txt: 保存ファイルを作れません: 元のファイルと同じファイルです。"},
        LineRow{"MadeMeanwhile", FileFailure(FileStep::PutInPlace, FileRefusal::Appeared), "out.html",
                "out.html: 保存ファイルを保存先に置けません: "
                "実行中にほかのプログラムがこの名前のファイルを作りました。"},
        LineRow{"StandardOutputHasNoPath",
                FileFailure(FileStep::WriteStandardOutput, FileRefusal::None, kPipeClosed), "",
                "標準出力に書き込めません: 出力先のパイプが閉じられています。"},
        LineRow{"ClosedStandardInput", FileFailure(FileStep::ReadStandardInput, FileRefusal::Closed), "-",
                "-: 標準入力を読めません: プログラムの開始時から閉じられています。"},
        LineRow{"NoCauseKnown", FileFailure(FileStep::FlushSave), "out.html",
                "out.html: 保存ファイルをディスクに書き出せません。"},
        LineRow{"NumberWithoutWords", FileFailure(FileStep::ReadSource, FileRefusal::None, kUnknown),
                "in.txt", "in.txt: 元のファイルを読めません: " + platform::SystemErrorCause(kUnknown)},
        LineRow{
            "OldContentKeptAside",
            FileFailure(FileStep::WriteSave, FileRefusal::None, kDiskFull, "backup/.out.html.kovrin-backup"),
            "out.html",
            "out.html: 保存ファイルに書き込めません: ディスクの空き容量が足りません。 元の内容は "
            "backup/.out.html.kovrin-backup に残っています。"},
        LineRow{
            "BackupOfAnEarlierRun",
            FileFailure(FileStep::CreateSave, FileRefusal::BackupLeftOver, 0, ".out.html.kovrin-backup"),
            "out.html",
            "out.html: 保存ファイルを作れません: "
            "以前の実行がこのファイルへの書き込みの途中で終わり、その前の内容を "
            ".out.html.kovrin-backup に残しています。元に戻すには、その内容を保存ファイルにコピーしてから "
            ".out.html.kovrin-backup を削除してください。戻さないときは .out.html.kovrin-backup "
            "を削除してください。"}),
    [](const auto& row) { return row.param.name; });

TEST(SystemErrorCause, NumbersWithoutWordsAreGivenAsNumbers) {
#ifdef _WIN32
    EXPECT_EQ(platform::SystemErrorCause(kUnknown), "システムのエラーです (エラー番号 12032)。");
#else
    EXPECT_EQ(platform::SystemErrorCause(kUnknown), "システムのエラーです (errno 4000)。");
#endif
}

// Both messages have the kind SourceMissing and the step OpenSource; the refusal alone picks the
// folder sentence.
TEST(Messages, FolderAsTheSourceSaysSo) {
    const Message folder(MessageKind::SourceMissing, "docs", Buttons::Ok,
                         FileFailure(FileStep::OpenSource, FileRefusal::Folder));
    // For this kind the box is the path, an empty line and the sentence. No failure line is added,
    // unlike the FileError box above.
    EXPECT_EQ(BoxText(folder), "docs\n\nこれはファイルではなくフォルダーです。処理を中止します。");
    const Message missing(MessageKind::SourceMissing, "none.txt", Buttons::Ok,
                          FileFailure(FileStep::OpenSource, FileRefusal::None, 2));
    EXPECT_EQ(BoxText(missing), "none.txt\n\nこのファイルはありません。処理を中止します。");
}

// The failure may be left out of a Message. FailureLine is then empty, and BoxText must not end in
// the line break that would otherwise come before that line.
TEST(Messages, FileErrorWithoutAFailureIsTheSentenceAlone) {
    const Message unknown(MessageKind::FileError, "in.txt", Buttons::Ok);
    EXPECT_EQ(FailureLine(unknown), "");
    EXPECT_EQ(BoxText(unknown), "ファイル操作時にエラーが発生しました。");
}

}  // namespace
}  // namespace kovrin::messages
