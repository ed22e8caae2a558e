// kovrin-convert.exe in Windows terms: files held by another program, devices and other names of
// the source at the save path, backslashes and long paths, and the version record and icon.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Unicode.h"
#include "tests/cli/CliHarness.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Win32Process.h"
#include "tests/support/WorkedExample.h"

namespace kovrin::cli::test {
namespace {

namespace fs = std::filesystem;
using kovrin::testing::FileLockHolder;
using kovrin::testing::PrintTo;
using kovrin::testing::ReadBytes;
using kovrin::testing::RowName;
using kovrin::testing::TempFolder;

// Goes between the name of the save path and the reason. kDevice and kSameFile end in a newline,
// so name, this text and a reason together make one whole line of stderr. kMissing has its own
// colon and follows the name directly.
const std::string kCannotCreate = ": 保存ファイルを作れません: ";
const std::string kDevice = "デバイスの名前です。\n";
const std::string kSameFile = "元のファイルと同じファイルです。\n";
const std::string kMissing = ": このファイルはありません。処理を中止します。\n";

TEST(ProgramWin32, SourceHeldByAnotherProgramIsAFileErrorAndNothingIsSaved) {
    TempFolder folder;
    folder.Write("in.txt", testing::kExampleSource);
    FileLockHolder other(folder / "in.txt");
    // If the lock was not obtained, the run would meet a free file and the checks below would test
    // nothing, so the test stops here.
    ASSERT_TRUE(other.Held());
    const Outcome outcome = RunProgram(folder.Path(), {"in.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "kovrin-convert: in.txt: 元のファイルを開けません: ほかのプログラムが使用中です。\n");
    // The source alone in the listing shows that neither in.html nor a leftover work file was
    // made.
    EXPECT_EQ(folder.Listing(), "in.txt");
}

// Passes -f so that the existing in.html raises no question about replacing it, and the run gets
// as far as the locked file.
TEST(ProgramWin32, SaveFileHeldByAnotherProgramIsAFileErrorAndKept) {
    TempFolder folder;
    folder.Write("in.txt", testing::kExampleSource);
    folder.Write("in.html", "old");
    {
        // The inner block ends the holder's life before in.html is read back below; a lock still
        // held could make that read fail.
        FileLockHolder other(folder / "in.html");
        ASSERT_TRUE(other.Held());
        const Outcome outcome = RunProgram(folder.Path(), {"-f", "in.txt"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err,
                  "kovrin-convert: in.html" + kCannotCreate + "ほかのプログラムが使用中です。\n");
        EXPECT_EQ(folder.Listing(), "in.html in.txt");
    }
    EXPECT_EQ(ReadBytes(folder / "in.html"), "old");
}

// Save paths that name a device or the source under another name: status 1, the file error, and
// nothing made or changed.
struct RefusedRow {
    const char* name;
    std::vector<std::string> args;
    // The whole of stderr, final newline included, since it is compared for equality.
    std::string err;
};

class RefusedSavePath : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedSavePath, IsAFileErrorAndChangesNothing) {
    TempFolder folder;
    folder.Write("in.txt", testing::kExampleSource);
    // A hard link is a second directory entry for the same data, so writing to hard.txt would
    // overwrite in.txt. Comparing path text cannot reveal this. The link is made for each row,
    // which lets one expected listing serve them all.
    fs::create_hard_link(folder / "in.txt", folder / "hard.txt");
    const Outcome outcome = RunProgram(folder.Path(), GetParam().args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, GetParam().err);
    // A device name taken for an ordinary file, such as com1.html, would appear here as an extra
    // entry.
    EXPECT_EQ(folder.Listing(), "hard.txt in.txt");
    EXPECT_EQ(ReadBytes(folder / "in.txt"), testing::kExampleSource);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedSavePath,
    ::testing::Values(
        RefusedRow{
            "DeviceNul", {"-f", "-o", "NUL", "in.txt"}, "kovrin-convert: NUL" + kCannotCreate + kDevice},
        RefusedRow{
            "DeviceCon", {"-f", "-o", "CON", "in.txt"}, "kovrin-convert: CON" + kCannotCreate + kDevice},
        RefusedRow{"DeviceNameWithAnExtension",
                   {"-f", "-o", "com1.html", "in.txt"},
                   "kovrin-convert: com1.html" + kCannotCreate + kDevice},
        RefusedRow{"SourceInOtherCase",
                   {"-f", "-o", "IN.TXT", "in.txt"},
                   "kovrin-convert: IN.TXT" + kCannotCreate + kSameFile},
        RefusedRow{"SourceByAHardLink",
                   {"-f", "-o", "hard.txt", "in.txt"},
                   "kovrin-convert: hard.txt" + kCannotCreate + kSameFile},
        RefusedRow{"SourceWithBackslashAndDot",
                   {"-f", "-o", ".\\in.txt", "in.txt"},
                   "kovrin-convert: .\\in.txt" + kCannotCreate + kSameFile},
        // Its proposed save path, NUL.html, names the device too: without -f the run would ask
        // whether to replace it before it tries the source.
        RefusedRow{
            "DeviceAsTheSource", {"-f", "NUL"}, "kovrin-convert: NUL: 元のファイルを開けません: " + kDevice}),
    RowName{});

TEST(ProgramWin32, BackslashesAndADriveRelativeFolder) {
    TempFolder folder;
    fs::create_directory(folder / "sub");
    folder.Write("sub\\in.txt", testing::kExampleSource);
    const Outcome outcome = RunProgram(folder.Path(), {"sub\\in.txt"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // With no -o the document lands beside the source in sub, not in the folder the program was
    // run from.
    EXPECT_EQ(ReadBytes(folder / "sub" / "in.html"), testing::kCommandLineExampleDocument);
}

TEST(ProgramWin32, SourceAndSaveFileInAFolderPastMaxPath) {
    TempFolder folder;
    // Each pass adds 51 UTF-16 units, a separator and a 50-character name, until the folder path
    // is longer than 280 (MAX_PATH is 260). From a 60-unit start the lengths run 111, 162, 213,
    // 264, 315, so five folders are added. Each name stays below the usual 255-unit limit for one
    // path component.
    fs::path deep = folder.Path();
    while (deep.native().size() <= MAX_PATH + 20) deep /= std::wstring(50, L'\u65E5');  // 日
    fs::create_directories(L"\\\\?\\" + deep.native());
    const std::wstring source = L"\\\\?\\" + (deep / "in.txt").native();
    {
        // Share mode 0 keeps others from opening the file while this handle is open, so it has to
        // be closed before the program runs.
        const HANDLE file = ::CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // WriteFile requires somewhere to store the count when it is given no OVERLAPPED
        // structure.
        DWORD put = 0;
        ::WriteFile(file, testing::kExampleSource.data(), static_cast<DWORD>(testing::kExampleSource.size()),
                    &put, nullptr);
        ::CloseHandle(file);
    }
    // The path as a user would type it, without the long form.
    const Outcome outcome = RunProgram(folder.Path(), {text::Utf8FromPathOrReplace(deep / "in.txt")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // The save file is in the same deep folder, so reading it back needs the prefix as well.
    EXPECT_EQ(ReadBytes(L"\\\\?\\" + (deep / "in.html").native()), testing::kCommandLineExampleDocument);
}

TEST(ProgramWin32, JapaneseSourceMissingIsNamedInUtf8) {
    TempFolder folder;
    const Outcome outcome = RunProgram(folder.Path(), {"無い\\ファイル.txt"});
    EXPECT_EQ(outcome.status, 1);
    // The folder 無い does not exist either, so what Windows meets is a missing path rather than a
    // missing file in a known folder. The message is still the one for a missing file, with the
    // name and its backslash as typed.
    EXPECT_EQ(outcome.err, "kovrin-convert: 無い\\ファイル.txt" + kMissing);
}

// --- The version record and the icon --------------------------------------------------------

std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // The key is the language and code page in hex: 0411 is Japanese and 03a4 is 932. It has to
    // agree with the Translation pair that the test below checks.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041103a4\\") + name;
    // For strings the length counts characters including the final null. A length of 0 must be
    // caught here, because length - 1 would wrap round to a huge unsigned value.
    if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(VersionRecord, JapaneseCodePage932AndTheProductsNames) {
    const auto program = kovrin::testing::ProgramBesideThisOne(L"kovrin-convert.exe");
    DWORD ignored = 0;
    // Zero means failure, for instance when the program is not found or has no version record.
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    // VerQueryValueW hands back pointers into info, so the buffer must stay alive and unresized
    // while they are used.
    void* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translation, &length));
    // Four bytes are exactly one pair of WORDs, language then code page; a second translation
    // would make it 8.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD*>(translation)[0], 0x0411);
    EXPECT_EQ(static_cast<const WORD*>(translation)[1], 932);

    EXPECT_EQ(VersionString(info, L"ProductName"), L"KOVRIN");
    EXPECT_EQ(VersionString(info, L"InternalName"), L"KOVRIN");
    EXPECT_EQ(VersionString(info, L"FileVersion"), L"1.0");
    EXPECT_EQ(VersionString(info, L"ProductVersion"), L"1.0");
    EXPECT_EQ(VersionString(info, L"FileDescription"), L"HTMLタグを追加します。");
    EXPECT_EQ(VersionString(info, L"LegalCopyright"), L"Copyright (C) 2026 Kovrin developers");

    void* fixed = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", &fixed, &length));
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // The high word is the major number and the low word the minor, so 1.0 is 0x00010000. These
    // numbers are stored apart from the version strings above and can differ from them, hence both
    // checks.
    EXPECT_EQ(numbers->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(numbers->dwProductVersionMS, 0x00010000u);
}

// The icon group as it lies in the resource (GRPICONDIR and its entries).
#pragma pack(push, 2)
struct IconGroupEntry {
    // Packing to 2 keeps an entry at its stored 14 bytes. With default alignment it would be
    // padded to 16, and every entry after the first would be read from the wrong place.
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    // The number of the RT_ICON resource that holds this image, where an .ico file would have an
    // offset.
    WORD id;
};
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    // Stands for count entries lying one after another in the resource; the declared size of 1 is
    // not the real number.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(VersionRecord, MainIconIn16And32And48Pixels) {
    const auto program = kovrin::testing::ProgramBesideThisOne(L"kovrin-convert.exe");
    // Loading as a data file maps the program for resource lookups without running its code or
    // loading its imports.
    const HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const HRSRC found = ::FindResourceW(module, L"MAINICON", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    // The pointer leads into the mapped module, so the group must be read before FreeLibrary.
    const auto* group = static_cast<const IconGroup*>(::LockResource(::LoadResource(module, found)));
    ASSERT_NE(group, nullptr);
    std::vector<int> sizes;
    for (WORD i = 0; i < group->count; ++i) {
        const IconGroupEntry& entry = group->entries[i];
        EXPECT_EQ(entry.width, entry.height);
        sizes.push_back(entry.width);
        // The group only refers to its images by id, so each one is looked up too; the width is
        // printed to tell which is absent.
        EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(entry.id), RT_ICON), nullptr) << entry.width;
    }
    // Compares order and number as well as sizes: an extra image or a different sequence fails.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
    ::FreeLibrary(module);
}

}  // namespace
}  // namespace kovrin::cli::test
