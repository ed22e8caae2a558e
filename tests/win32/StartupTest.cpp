// The source file a command line names, as "Open with" or a drop on the program's icon starts
// kovrin.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "form/MainForm.h"
#include "tests/support/RowName.h"
#include "tests/win32/WindowDriver.h"
#include "win32/Startup.h"

namespace kovrin::testing {
namespace {

using kovrin::testing::PrintTo;

struct ArgumentRow {
    const char* name;
    std::wstring commandLine;
    std::optional<std::wstring> source;  // "" stands for the current folder's memo.txt
};

class SourceFileArgument : public ::testing::TestWithParam<ArgumentRow> {};

// Each row's whole command line, program name included, is split by win32::Arguments, and
// form::SourceFileArgument picks the file from the result.
TEST_P(SourceFileArgument, FirstArgumentMadeAbsolute) {
    const ArgumentRow& row = GetParam();
    std::optional<std::wstring> expected = row.source;
    // The current folder is known only at run time, so the row holds an empty string that is
    // replaced here. An empty optional is different: it means that no file is expected.
    if (expected && expected->empty()) expected = (std::filesystem::current_path() / L"memo.txt").wstring();
    const std::optional<std::filesystem::path> taken =
        form::SourceFileArgument(win32::Arguments(row.commandLine));
    const std::optional<std::wstring> source = taken ? std::optional(taken->wstring()) : std::nullopt;
    // Stops the test if only one side has a value, so that expected may be dereferenced below
    // whenever source is set.
    ASSERT_EQ(source.has_value(), expected.has_value());
    if (source) {
        // Compared as UTF-8 so that a failure prints readable text.
        EXPECT_EQ(Narrow(*source), Narrow(*expected));
    }
}

// In the quoted row both paths contain a space, so splitting at spaces without regard to the
// quotes would yield the wrong file.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SourceFileArgument,
    ::testing::Values(ArgumentRow{"NoArgument", L"kovrin.exe", std::nullopt},
                      ArgumentRow{"RelativeName", L"kovrin.exe memo.txt", L""},
                      ArgumentRow{
                          "QuotedPathWithSpacesAndJapanese",
                          L"\"C:\\Program Files\\Kovrin\\kovrin.exe\" \"D:\\私の データ\\議事録.txt\"",
                          L"D:\\私の データ\\議事録.txt"},
                      ArgumentRow{"OnlyTheFirstCounts", L"kovrin.exe D:\\a.txt D:\\b.txt", L"D:\\a.txt"},
                      ArgumentRow{"AnOptionIsNoFile", L"kovrin.exe --help", std::nullopt},
                      ArgumentRow{"AnEmptyArgumentIsNoFile", L"kovrin.exe \"\"", std::nullopt}),
    RowName());

}  // namespace
}  // namespace kovrin::testing
