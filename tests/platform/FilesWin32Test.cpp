// The Windows file layer on real files in a temporary folder: the guarantees of platform/Files.h
// in Windows terms (sharing denied by share mode 0, devices, other names of one file, long paths,
// read-only files), row by row beside the Linux layer's table where a row has a Windows meaning.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/platform/FilesFixture.h"
#include "tests/support/FileLockHolder.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Win32Process.h"

namespace kovrin::platform {
namespace {

namespace fs = std::filesystem;
using kovrin::testing::FileLockHolder;
using kovrin::testing::OwnedHandle;
using kovrin::testing::ReadBytes;
using kovrin::testing::TempFolder;
using testing::Files;
using testing::kSource;
using testing::ReadAll;
using testing::Saving;
using testing::Write;
using testing::WriteManyBuffers;

// Both names lie in one folder and so on one volume, which a hard link needs. The new name is
// returned for the row to use.
fs::path HardLink(const TempFolder& f, const char* existing, const char* name) {
    fs::create_hard_link(f / existing, f / name);
    return f / name;
}

// The 8.3 short form of an existing path; the test fails where the volume gives none.
fs::path ShortName(const fs::path& path) {
    wchar_t buffer[MAX_PATH];
    // On success the result is the number of characters without the ending zero. It is 0 on
    // failure and the size needed if the buffer is too small, which the two expectations below
    // tell apart.
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, static_cast<DWORD>(MAX_PATH));
    const fs::path shortPath(std::wstring(buffer, length));
    // A volume that makes no 8.3 names gives the long name back. The tests would then pass without
    // having tried another spelling.
    EXPECT_NE(shortPath, path) << "no short form differs from the long one";
    return shortPath;
}

// The size of a file, looked up without opening it: a file this layer holds cannot be read.
std::int64_t SizeOf(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // -1 cannot be a real size, so a missing file is not mistaken for an empty one.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    // The size comes in two 32-bit halves. The high one is widened before the shift, as shifting
    // it by 32 in its own type would be undefined.
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// ListFolder for a folder of any path length.
std::string LongListing(const fs::path& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((L"\\\\?\\" + folder.native() + L"\\*").c_str(), &found);
    // The characters < and > are not allowed in Windows file names, so this result cannot be
    // confused with a real listing.
    if (search == INVALID_HANDLE_VALUE) return "<missing>";
    std::string listing;
    // FindFirstFileW has already delivered the first entry, so the body runs once before the next
    // one is fetched.
    do {
        const std::wstring name = found.cFileName;
        // In a do-while loop continue goes to the condition, so the next entry is still fetched
        // after these two are passed over.
        if (name == L"." || name == L"..") continue;
        listing += (listing.empty() ? "" : " ") + kovrin::testing::Narrow(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return listing;
}

// A folder deep enough in `f` that its path is longer than MAX_PATH (260) characters.
fs::path LongFolder(const TempFolder& f) {
    // Each round adds a separator and 60 letters until the path has more than 280 characters. From
    // a folder path of 50 it goes 111, 172, 233, 294 and stops. The single names stay far below
    // the 255 characters that a name may have.
    fs::path deep = f.Path();
    while (deep.native().size() <= MAX_PATH + 20) deep /= std::wstring(60, L'd');
    // The folders are made through the prefixed form, but the plain path is returned, so the code
    // under test has to cope with the length by itself.
    fs::create_directories(L"\\\\?\\" + deep.native());
    return deep;
}

// Setting FILE_ATTRIBUTE_NORMAL clears the read-only mark along with the other attributes that can
// be set this way.
void SetReadOnly(const fs::path& path, bool on) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
}

// --- Existence -------------------------------------------------------------------------------

struct ExistsCase {
    const char* name;
    std::function<fs::path(const TempFolder&)> make;  // the path to test, after setting it up
    bool exists;
};
// googletest picks this overload by argument-dependent lookup, so failure messages show the row's
// name instead of its bytes.
void PrintTo(const ExistsCase& row, std::ostream* out) {
    *out << row.name;
}

class Exists : public Files, public ::testing::WithParamInterface<ExistsCase> {};

// The path is prepared by the row just before the question is asked. What counts is the kind of
// thing found, not whether it could be opened.
TEST_P(Exists, OnlyWhatIsNotADirectory) {
    EXPECT_EQ(files->FileExists(GetParam().make(folder)), GetParam().exists);
}

// Windows leads several spellings to one file: another letter case, forward slashes, the 8.3 name.
// Each must be found as in.txt itself is, while a trailing separator asks for a directory and
// gives false.
INSTANTIATE_TEST_SUITE_P(
    Paths, Exists,
    ::testing::Values(
        ExistsCase{"RegularFile", [](const TempFolder& f) { return f / "in.txt"; }, true},
        ExistsCase{"EmptyFile", [](const TempFolder& f) { return f.Write("empty.txt", ""); }, true},
        ExistsCase{"Missing", [](const TempFolder& f) { return f / "none.txt"; }, false},
        ExistsCase{"EmptyPath", [](const TempFolder&) { return fs::path(); }, false},
        ExistsCase{"Directory", [](const TempFolder& f) { return f.Path(); }, false},
        ExistsCase{"DirectoryWithSlash", [](const TempFolder& f) { return f.Path() / ""; }, false},
        ExistsCase{"FileWithSlash", [](const TempFolder& f) { return f / "in.txt\\"; }, false},
        ExistsCase{"OtherCase", [](const TempFolder& f) { return f / "IN.TXT"; }, true},
        ExistsCase{"ForwardSlashes",
                   [](const TempFolder& f) { return fs::path(f.Path().generic_wstring() + L"/in.txt"); },
                   true},
        ExistsCase{"ShortName",
                   [](const TempFolder& f) { return ShortName(f.Write("long file name.text", "x")); }, true},
        ExistsCase{"HardLink", [](const TempFolder& f) { return HardLink(f, "in.txt", "hard.txt"); }, true},
        ExistsCase{"LongPath",
                   [](const TempFolder& f) {
                       const fs::path path = LongFolder(f) / "in.txt";
                       ::CloseHandle(::CreateFileW((L"\\\\?\\" + path.native()).c_str(), GENERIC_WRITE, 0,
                                                   nullptr, CREATE_NEW, 0, nullptr));
                       return path;
                   },
                   true},
        // A device exists, as /dev/null does on Linux; opening it is what is refused.
        ExistsCase{"DeviceNul", [](const TempFolder&) { return fs::path(L"NUL"); }, true},
        ExistsCase{"DeviceNameInAFolder", [](const TempFolder& f) { return f / "COM1"; }, true},
        ExistsCase{"DeviceNamespace", [](const TempFolder&) { return fs::path(L"\\\\.\\NUL"); }, true}),
    kovrin::testing::RowName());

// --- Reading the source ----------------------------------------------------------------------

TEST_F(Files, SourceLengthAndOffsetsBeyondFourGigabytes) {
    const fs::path big = folder / "big.txt";
    {
        // Sparse, so that the file takes no room on the disk.
        OwnedHandle file(::CreateFileW(big.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        // DeviceIoControl needs a place for this count when no OVERLAPPED is passed, though the
        // value is not used.
        DWORD returned = 0;
        ::DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER at{};
        // Two bytes written at offset 4294967297 end the file at 4294967299, which is kLength
        // below. The gap before them reads as zeros.
        at.QuadPart = (std::int64_t{1} << 32) + 1;
        ASSERT_TRUE(::SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN));
        DWORD put = 0;
        ASSERT_TRUE(::WriteFile(file.Get(), "yz", 2, &put, nullptr));
    }
    constexpr std::int64_t kLength = (std::int64_t{1} << 32) + 3;
    // The writing handle had share mode 0 and would have kept this opening out. The inner block
    // has closed it by now.
    auto file = files->OpenRead(big);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), kLength);
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The read starts at 4294967296, exactly 2 to the power of 32, and finds one zero byte of the
    // gap, then y and z. An offset cut to 32 bits would read from the start of the file and return
    // 8 zeros.
    EXPECT_EQ(file->ReadAt(kLength - 3, buffer, 8), 3);
    // The fourth character must still be the 'x' from the initial fill, so ReadAt stored nothing
    // beyond the 3 bytes it reported.
    EXPECT_EQ(std::string(buffer, 4), std::string("\0yzx", 4));
}

// The refusal comes from the share mode, which belongs to the file and not to the path used to
// open it. That is why each of these names meets the same hold.
TEST_F(Files, OpeningTwiceFailsByAnyNameUntilReleased) {
    auto first = files->OpenRead(source);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(files->OpenRead(source), nullptr);
    EXPECT_EQ(files->OpenRead(folder / "IN.TXT"), nullptr) << "in another case";
    EXPECT_EQ(files->OpenRead(HardLink(folder, "in.txt", "hard.txt")), nullptr) << "by a hard link";
    EXPECT_EQ(files->OpenRead(ShortName(folder.Path()) / "in.txt"), nullptr) << "by its folder's short name";
    EXPECT_EQ(MakeFileService()->OpenRead(source), nullptr) << "by another service";
    // Releasing the one object frees the file under all its names, and the opening after it shows
    // that nothing else was holding it.
    first.reset();
    EXPECT_NE(files->OpenRead(source), nullptr);
}

TEST_F(Files, SourceOpenElsewhereWithSharingCannotBeOpened) {
    // An editor that keeps the file open and shares it still keeps this run out.
    OwnedHandle editor(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // If this handle were not open, a successful OpenRead would be the right result and the test
    // would fail for the wrong reason.
    ASSERT_TRUE(editor);
    // Sharing has to suit both sides. The editor allows others to read, but an opening that shares
    // nothing conflicts with the access the editor already has.
    EXPECT_EQ(files->OpenRead(source), nullptr);
}

TEST_F(Files, SourceInAFolderPastMaxPath) {
    const fs::path path = LongFolder(folder) / "in.txt";
    {
        // Made with the prefix, as the plain path is too long for an ordinary call. The block
        // closes the handle, whose share mode 0 would keep the reader out.
        OwnedHandle file(::CreateFileW((L"\\\\?\\" + path.native()).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD put = 0;
        ASSERT_TRUE(
            ::WriteFile(file.Get(), kSource.data(), static_cast<DWORD>(kSource.size()), &put, nullptr));
    }
    // Guards the premise: with a shorter path the test would pass without trying the long case.
    ASSERT_GT(path.native().size(), static_cast<std::size_t>(MAX_PATH));
    auto file = files->OpenRead(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(*file), kSource);
}

// There is no column for the outcome, as each row expects nullptr.
struct NotReadableCase {
    const char* name;
    std::function<fs::path(const TempFolder&)> make;
};
void PrintTo(const NotReadableCase& row, std::ostream* out) {
    *out << row.name;
}

class NotReadable : public Files, public ::testing::WithParamInterface<NotReadableCase> {};

// A device may wait when opened (a serial port, a console, a pipe without a writer): the test
// would hang, not fail.
TEST_P(NotReadable, OpenReadFailsAtOnce) {
    EXPECT_EQ(files->OpenRead(GetParam().make(folder)), nullptr);
}

// A pipe with no client, which an opening for reading would connect to and then wait on.
class WaitingPipe {
public:
    // The server end can just write, so a client that opens the pipe for reading would connect and
    // wait for bytes that are not sent.
    WaitingPipe()
        : pipe_(::CreateNamedPipeW(kName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0,
                                   nullptr)) {
        // If the pipe could not be made, opening its name would fail because nothing is there, and
        // the row would prove nothing about pipes.
        EXPECT_TRUE(pipe_);
    }
    // Shared with the table row, so that the path under test is the name the pipe was made with.
    // It is one fixed name, and the pipe allows a single instance.
    static constexpr const wchar_t* kName = L"\\\\.\\pipe\\kovrin-test-pipe";

private:
    // The pipe exists as long as this handle is open, so the object must outlive the attempt to
    // open its name.
    OwnedHandle pipe_;
};

// Reserved device names appear bare, in lower case, inside a folder and with an extension. A check
// for one exact spelling would let some of them through.
INSTANTIATE_TEST_SUITE_P(
    Paths, NotReadable,
    ::testing::Values(
        NotReadableCase{"EmptyPath", [](const TempFolder&) { return fs::path(); }},
        NotReadableCase{"Missing", [](const TempFolder& f) { return f / "none.txt"; }},
        NotReadableCase{"Directory", [](const TempFolder& f) { return f.Path(); }},
        NotReadableCase{"DeviceCon", [](const TempFolder&) { return fs::path(L"CON"); }},
        NotReadableCase{"DeviceConin", [](const TempFolder&) { return fs::path(L"CONIN$"); }},
        NotReadableCase{"DeviceNul", [](const TempFolder&) { return fs::path(L"nul"); }},
        NotReadableCase{"DeviceCom1InAFolder", [](const TempFolder& f) { return f / "COM1"; }},
        NotReadableCase{"DeviceAuxWithAnExtension", [](const TempFolder& f) { return f / "aux.txt"; }},
        NotReadableCase{"DeviceNamespace", [](const TempFolder&) { return fs::path(L"\\\\.\\NUL"); }},
        NotReadableCase{"Volume", [](const TempFolder&) { return fs::path(L"\\\\.\\C:"); }},
        NotReadableCase{"NamedPipe",
                        [](const TempFolder&) {
                            // Static, so that the pipe is still there after the lambda has
                            // returned and OpenRead gets the path. A plain local would close it
                            // too early.
                            static WaitingPipe pipe;
                            return fs::path(WaitingPipe::kName);
                        }}),
    kovrin::testing::RowName());

// --- Refusals of Create ----------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // Sets up what the row needs in the folder and returns the save path.
    std::function<fs::path(const TempFolder&)> make;
};
void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class Refusal : public Files, public ::testing::WithParamInterface<RefusalCase> {};

// The row's path is refused, and then everything that could have changed is compared: the source
// through its open object and by path, the names in the folder, and the file at the save path if
// it can be read.
TEST_P(Refusal, CreatesAndChangesNothing) {
    const fs::path save = GetParam().make(folder);
    const std::string before = folder.Listing();
    // Only files of the folder are read: reading a device could wait.
    const bool inFolder = fs::is_regular_file(save) && save.parent_path() == folder.Path();
    // Read before the source is opened, because in some rows the save path is the source, and a
    // file held by OpenRead cannot be read by path.
    const std::string saveBefore = inFolder ? ReadBytes(save) : "";
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);

    EXPECT_EQ(files->Create(save, *file), nullptr);

    EXPECT_EQ(ReadAll(*file), kSource);
    // The source must be released before it can be read by its path on the next line.
    file.reset();
    EXPECT_EQ(ReadBytes(source), kSource);
    EXPECT_EQ(folder.Listing(), before);
    if (inFolder) {
        EXPECT_EQ(ReadBytes(save), saveBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SavePaths, Refusal,
    ::testing::Values(
        RefusalCase{"EmptyPath", [](const TempFolder&) { return fs::path(); }},
        RefusalCase{"Directory", [](const TempFolder& f) { return f.Path(); }},
        RefusalCase{"DirectoryWithSlash", [](const TempFolder& f) { return f.Path() / ""; }},
        RefusalCase{"MissingFolder", [](const TempFolder& f) { return f / "none" / "out.html"; }},
        RefusalCase{"FileAsFolder", [](const TempFolder& f) { return f / "in.txt" / "out.html"; }},
        RefusalCase{"SourceItself", [](const TempFolder& f) { return f / "in.txt"; }},
        RefusalCase{"SourceWithDotSpelling", [](const TempFolder& f) { return f / "." / "in.txt"; }},
        RefusalCase{"SourceThroughParentFolder",
                    [](const TempFolder& f) { return f / ".." / f.Path().filename() / "in.txt"; }},
        RefusalCase{"SourceInOtherCase", [](const TempFolder& f) { return f / "IN.Txt"; }},
        RefusalCase{"SourceWithForwardSlashes",
                    [](const TempFolder& f) { return fs::path(f.Path().generic_wstring() + L"/in.txt"); }},
        RefusalCase{"SourceWithTrailingDot", [](const TempFolder& f) { return f / "in.txt."; }},
        RefusalCase{"SourceInLongForm",
                    [](const TempFolder& f) { return fs::path(L"\\\\?\\" + (f / "in.txt").native()); }},
        RefusalCase{"SourceThroughShortFolderName",
                    [](const TempFolder& f) { return ShortName(f.Path()) / "in.txt"; }},
        RefusalCase{"SourceHardLink", [](const TempFolder& f) { return HardLink(f, "in.txt", "hard.html"); }},
        RefusalCase{"ReadOnlySaveFile",
                    [](const TempFolder& f) {
                        // The old content gives the test something to compare, so the row shows
                        // that a read-only page is neither replaced nor emptied.
                        const fs::path out = f.Write("out.html", "old");
                        SetReadOnly(out, true);
                        return out;
                    }},
        RefusalCase{"DeviceNul", [](const TempFolder&) { return fs::path(L"NUL"); }},
        RefusalCase{"DeviceCon", [](const TempFolder&) { return fs::path(L"CON"); }},
        RefusalCase{"DeviceNameInAFolder", [](const TempFolder& f) { return f / "nul.html"; }},
        RefusalCase{"DeviceLpt1InAFolder", [](const TempFolder& f) { return f / "LPT1"; }},
        RefusalCase{"DeviceNamespace", [](const TempFolder&) { return fs::path(L"\\\\.\\NUL"); }},
        RefusalCase{"Volume", [](const TempFolder&) { return fs::path(L"\\\\.\\C:"); }}),
    kovrin::testing::RowName());

TEST_F(Files, SaveFileHeldByAnotherProcessIsRefusedAndKept) {
    const fs::path save = folder.Write("out.html", "old");
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    FileLockHolder other(save);
    // The refusal below has a meaning only if the other holder really has the file.
    ASSERT_TRUE(other.Held());

    EXPECT_EQ(files->Create(save, *file), nullptr);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");

    // The content is compared after the release, as the held file cannot be read before it. The
    // same Create then succeeds, so the hold was the reason for the refusal.
    other.Release();
    EXPECT_EQ(ReadBytes(save), "old");
    EXPECT_NE(files->Create(save, *file), nullptr);
}

TEST_F(Files, SaveFileOpenElsewhereWithSharingIsRefusedAndKept) {
    const fs::path save = folder.Write("out.html", "old");
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    {
        // This handle allows others to read, write and delete, which is all that can be shared.
        // Create must refuse even so, since another program has the file open.
        OwnedHandle viewer(::CreateFileW(save.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(viewer);
        EXPECT_EQ(files->Create(save, *file), nullptr);
        EXPECT_EQ(folder.Listing(), "in.txt out.html");
    }
    EXPECT_EQ(ReadBytes(save), "old");
}

TEST_F(Files, ExistingSaveFileIsHeldUntilTheSaveFileIsDropped) {
    const fs::path save = folder.Write("out.html", "old");
    auto file = files->OpenRead(source);
    ASSERT_NE(file, nullptr);
    auto saved = files->Create(save, *file);
    ASSERT_NE(saved, nullptr);

    // A short-lived attempt to take the file, which must fail while saved exists. Being a
    // temporary, it is gone before the next line.
    EXPECT_FALSE(FileLockHolder(save).Held());
    EXPECT_EQ(files->Create(save, *file), nullptr) << "a second run";
    EXPECT_EQ(files->OpenRead(save), nullptr) << "a run that reads it";
    // Deleting and renaming both need delete access, which the hold does not share. The name
    // therefore stays with the file that Create took.
    EXPECT_FALSE(::DeleteFileW(save.c_str())) << "removed meanwhile";
    EXPECT_FALSE(::MoveFileW(save.c_str(), (folder / "moved.html").c_str())) << "renamed meanwhile";

    saved.reset();
    EXPECT_TRUE(FileLockHolder(save).Held());
    // Nothing was committed, so after the release the old page is there unchanged.
    EXPECT_EQ(ReadBytes(save), "old");
}

// --- Writing and putting in place ------------------------------------------------------------

TEST_F(Saving, DocumentOfManyBuffersArrivesWholeAndInOrder) {
    folder.Write("out.html", "old");
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    const std::string document = WriteManyBuffers(*save);
    // The 3 bytes are "old". The size is looked up because the file is held and cannot be read at
    // this point.
    EXPECT_EQ(SizeOf(folder / "out.html"), 3) << "replaced before Commit";
    EXPECT_TRUE(save->Commit());
    save.reset();
    // Compared inside EXPECT_TRUE so that a failure does not print the long document.
    EXPECT_TRUE(ReadBytes(folder / "out.html") == document);
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

TEST_F(Saving, NewFileAppearsOnlyAtCommit) {
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "<html>"), 6);
    // No bytes are a valid write that returns 0. It must not be taken for a failure, and the next
    // write goes on behind "<html>".
    EXPECT_EQ(Write(*save, ""), 0);
    EXPECT_EQ(Write(*save, "</html>"), 7);
    EXPECT_FALSE(fs::exists(folder / "out.html")) << "visible before Commit";

    EXPECT_TRUE(save->Commit());
    // Read while save is still alive, so Commit itself must have let go of the finished file.
    EXPECT_EQ(ReadBytes(folder / "out.html"), "<html></html>");
    EXPECT_EQ(folder.Listing(), "in.txt out.html") << "a temporary file was left";

    // After Commit the object refuses both calls, and the last check shows that dropping it does
    // not remove or alter the page.
    EXPECT_EQ(Write(*save, "x"), -1) << "written after Commit";
    EXPECT_FALSE(save->Commit()) << "committed twice";
    save.reset();
    EXPECT_EQ(ReadBytes(folder / "out.html"), "<html></html>");
}

TEST_F(Saving, ExistingLongerFileIsReplacedWholeAndKeptUntilCommit) {
    const std::string old(10000, 'z');
    folder.Write("out.html", old);
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "new"), 3);
    // The full old size shows that the 3 new bytes went to another file. If they had been put over
    // the start, the size would still be 10000, so the content is compared after Commit.
    EXPECT_EQ(SizeOf(folder / "out.html"), 10000) << "changed before Commit";

    EXPECT_TRUE(save->Commit());
    save.reset();
    EXPECT_EQ(ReadBytes(folder / "out.html"), "new");
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
}

TEST_F(Saving, ReplacingLeavesOtherLinksToTheOldFileWithItsContent) {
    folder.Write("out.html", "old");
    // With a second name on the old file, replacing shows in one place and rewriting in both:
    // other.html must go on giving "old".
    HardLink(folder, "out.html", "other.html");
    auto save = Create(folder / "out.html");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "new"), 3);
    EXPECT_TRUE(save->Commit());
    save.reset();
    EXPECT_EQ(ReadBytes(folder / "out.html"), "new");
    EXPECT_EQ(ReadBytes(folder / "other.html"), "old");
    EXPECT_EQ(folder.Listing(), "in.txt other.html out.html") << "the old file was left under another name";
}

TEST_F(Saving, SaveFileInAFolderPastMaxPath) {
    const fs::path out = LongFolder(folder) / "out.html";
    ASSERT_GT(out.native().size(), static_cast<std::size_t>(MAX_PATH));
    // The first round makes the file and the second replaces it, so both ways of putting a page in
    // place are tried with a long path.
    for (const char* content : {"first", "second"}) {
        auto save = Create(out);
        ASSERT_NE(save, nullptr);
        Write(*save, content);
        EXPECT_TRUE(save->Commit());
        save.reset();
        // The reader gets the prefixed path, while Create was given the plain one and has to deal
        // with its length itself.
        EXPECT_EQ(ReadBytes(L"\\\\?\\" + out.native()), content);
        EXPECT_EQ(LongListing(out.parent_path()), "out.html");
    }
}

// What appeared at a new save path between Create and Commit: where nothing was to be replaced it
// is kept and the save fails, saying so; where the user agreed to replace, only a folder stops it.
struct AppearedCase {
    const char* name;
    // Passed to Create, before anything exists at the path. It decides whether a file that appears
    // later may be replaced.
    SaveMode mode;
    void (*make)(const fs::path& out);
    bool committed;
};
void PrintTo(const AppearedCase& row, std::ostream* out) {
    *out << row.name;
}

class Appeared : public Saving, public ::testing::WithParamInterface<AppearedCase> {};

TEST_P(Appeared, CommitFailsCleanlyAndKeepsItUnlessReplacing) {
    const fs::path out = folder / "out.html";
    auto save = Create(out, GetParam().mode);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Write(*save, "new"), 3);
    // Create has found the path free and the text is written, so what appears now can first be met
    // by Commit.
    GetParam().make(out);
    EXPECT_EQ(save->Commit(), GetParam().committed);
    // The reason is checked for CreateNew alone. A folder also stops a save that may replace, but
    // the test does not fix which failure is reported there.
    if (!GetParam().committed && GetParam().mode == SaveMode::CreateNew) {
        ASSERT_TRUE(save->LastFailure().has_value());
        EXPECT_EQ(*save->LastFailure(), FileFailure(FileStep::PutInPlace, FileRefusal::Appeared));
    }
    save.reset();
    // One listing fits all rows, since a file and a folder called out.html look the same in it.
    // Anything more would be a leftover of the save.
    EXPECT_EQ(folder.Listing(), "in.txt out.html");
    // Three outcomes: the new page after a successful Commit, the other file with its own text, or
    // the folder with the file inside it.
    if (GetParam().committed) {
        EXPECT_EQ(ReadBytes(out), "new");
    } else if (fs::is_regular_file(out)) {
        EXPECT_EQ(ReadBytes(out), "someone else's");
    } else {
        EXPECT_EQ(ReadBytes(out / "keep"), "k");
    }
}

// A named function, so that two rows can use it. Binary mode keeps the bytes as they are written.
void AnotherFile(const fs::path& out) {
    std::ofstream(out, std::ios::binary) << "someone else's";
}
// The file inside makes it possible to see that the folder was kept with its content, and a folder
// that is not empty cannot simply be removed.
void AFolder(const fs::path& out) {
    fs::create_directory(out);
    std::ofstream(out / "keep", std::ios::binary) << "k";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Appeared,
    ::testing::Values(AppearedCase{"AnotherFileIsKept", SaveMode::CreateNew, AnotherFile, false},
                      AppearedCase{"AFolderIsKept", SaveMode::CreateNew, AFolder, false},
                      AppearedCase{"AnotherFileIsReplacedWhenAgreed", SaveMode::Replace, AnotherFile, true},
                      AppearedCase{"AFolderIsKeptWhenReplacing", SaveMode::Replace, AFolder, false}),
    kovrin::testing::RowName());

// A run ended at once (TerminateProcess) just before each step of its save: the save path holds
// the old page (or nothing) or the new one, whole. Before the step that puts it in place nothing
// else is left, since the system deletes the new file as the ended process's handles close; ended
// in that step (the file closed and kept, not yet moved), it is left, and the next run removes it.
TEST(KillAtEveryStep, LosesNothingAndLeavesNothingAfterTheNextRun) {
    // A separate program runs the save, because TerminateProcess ends a whole process and would
    // take the tests with it.
    const fs::path program = kovrin::testing::ProgramBesideThisOne(L"kovrin-test-kill-at-step.exe");
    for (const bool oldSave : {false, true}) {
        // For a new file the page is compared with "<missing>", so a run that was ended before its
        // page was in place has to leave no file at all.
        const std::string before = oldSave ? "the old page" : "<missing>";
        std::vector<std::string> left;  // what each kill left beside the save file
        // Starts at 99, the status of a run that was ended on purpose, so that the loop is
        // entered.
        DWORD status = 99;
        // Each round ends the run one step later, until a run gets through and returns 0. The
        // bound of 20 stops a program that would go on being ended, and the check after the loop
        // then reports it.
        for (int step = 0; status == 99 && step < 20; ++step) {
            SCOPED_TRACE((oldSave ? "replacing, step " : "new file, step ") + std::to_string(step));
            // A fresh folder for each step, so that what one run left cannot help or disturb the
            // next.
            TempFolder folder;
            folder.Write("in.txt", kSource);
            if (oldSave) folder.Write("out.html", before);
            // CreateProcessW may write into the command line it is given, so this has to be a
            // string that can be changed and not a constant.
            std::wstring line =
                kovrin::testing::CommandLine(program, {folder.Path().native(), std::to_wstring(step)});
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started{};
            ASSERT_TRUE(::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started));
            ::CloseHandle(started.hThread);
            const OwnedHandle process(started.hProcess);
            ::WaitForSingleObject(process.Get(), INFINITE);
            ASSERT_TRUE(::GetExitCodeProcess(process.Get(), &status));
            ASSERT_TRUE(status == 99 || status == 0) << "exit status " << status;
            // The step number was beyond the last step: nothing was ended, so there is nothing
            // left to look at.
            if (status == 0) break;

            const std::string page = ReadBytes(folder / "out.html");
            // Both whole states are allowed, because the point where the new page takes over is
            // one of the steps.
            EXPECT_TRUE(page == before || page.starts_with("<html>")) << "a broken page: " << page;
            std::string extra;
            for (const auto& entry : fs::directory_iterator(folder.Path())) {
                const std::string name = entry.path().filename().string();
                if (name != "in.txt" && name != "out.html") extra += (extra.empty() ? "" : " ") + name;
            }
            left.push_back(extra);
            ::testing::Test::RecordProperty(std::string("kill TerminateProcess, ") +
                                                (oldSave ? "replacing" : "new file") + ", before step " +
                                                std::to_string(step),
                                            std::string(page != before ? "new page"
                                                        : oldSave      ? "old page"
                                                                       : "no page") +
                                                ", left: " + (extra.empty() ? "nothing" : extra));

            // The next run, done in this process on the same folder. It must work in spite of any
            // leftover and must clear it away.
            const auto files = MakeFileService();
            const auto source = files->OpenRead(folder / "in.txt");
            ASSERT_NE(source, nullptr);
            auto save = files->Create(folder / "out.html", *source);
            ASSERT_NE(save, nullptr);
            EXPECT_EQ(Write(*save, "next"), 4);
            EXPECT_TRUE(save->Commit());
            save.reset();
            EXPECT_EQ(folder.Listing(), "in.txt out.html") << "the next run did not remove what was left";
        }
        EXPECT_EQ(status, 0u) << "the run never got to its end";
        // At least two ended runs are needed, since the loop below leaves out the last one and
        // would otherwise check nothing.
        ASSERT_GE(left.size(), 2u);
        // With 5 ended runs this checks steps 0 to 3. The last one was ended in the step that puts
        // the file in place, where a leftover is allowed.
        for (std::size_t step = 0; step + 1 < left.size(); ++step) {
            EXPECT_EQ(left[step], "") << "a kill before step " << step << " left a file";
        }
    }
}

// Runs a conversion of FOLDER\in.txt into FOLDER\out.html in another process that ends itself at
// once before step `step` of its save (see kill_at_step_win32.cpp); its exit status: 99 ended, 0
// succeeded, 1 failed.
DWORD RunEndedAt(const fs::path& folder, int step, bool inPlace) {
    const fs::path program = kovrin::testing::ProgramBesideThisOne(L"kovrin-test-kill-at-step.exe");
    std::vector<std::wstring> args{folder.native(), std::to_wstring(step)};
    // The third argument asks the program to write the save file in place. Without it the save
    // goes the usual way through a new file.
    if (inPlace) args.emplace_back(L"in-place");
    std::wstring line = kovrin::testing::CommandLine(program, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &started))
        return 1000;
    ::CloseHandle(started.hThread);
    const OwnedHandle process(started.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
    // Stays 1001 if the exit status cannot be read, as 1000 stands for a process that did not
    // start. Neither equals 0, 1 or 99, so the callers' checks fail on them.
    DWORD status = 1001;
    ::GetExitCodeProcess(process.Get(), &status);
    return status;
}

// A save file written in place (no new file could be made beside it), its run ended at once before
// each step: the old content is never lost. Until the backup is made the file holds it, from then
// on the backup does; the next run stops and names the backup, and once the user has put it back
// as the message says, the old page is whole and a run saves and leaves nothing.
TEST(KillAtEveryStep, WritingInPlaceNeverLosesTheOldContent) {
    const std::string old = "the old page";
    DWORD status = 99;
    for (int step = 0; status == 99 && step < 20; ++step) {
        SCOPED_TRACE("in place, step " + std::to_string(step));
        TempFolder folder;
        folder.Write("in.txt", kSource);
        // The backup's path follows from the save file's name: the same folder, a leading dot and
        // the ending .kovrin-backup.
        const fs::path save = folder.Write("out.html", old);
        const fs::path backup = folder / ".out.html.kovrin-backup";
        status = RunEndedAt(folder.Path(), step, true);
        ASSERT_TRUE(status == 99 || status == 0) << "exit status " << status;
        if (status == 0) break;

        const std::string page = ReadBytes(save);
        // In place the page can also be empty, when the run ended after the old bytes were cut off
        // and before new ones were written.
        EXPECT_TRUE(page == old || page.empty() || page.starts_with("<html>")) << "a broken page: " << page;
        const bool backupLeft = fs::exists(backup);
        // The rule under test is that the old page is whole in at least one place. With a backup
        // the file may be in any of the states above, and without one it must still be the old
        // page.
        if (backupLeft) {
            EXPECT_EQ(ReadBytes(backup), old) << "the backup does not hold the old page";
        } else {
            EXPECT_EQ(page, old) << "the old page is gone";
        }
        const std::string left = folder.Listing();
        ::testing::Test::RecordProperty(
            "kill TerminateProcess, in place, before step " + std::to_string(step),
            std::string(page == old    ? "old page"
                        : page.empty() ? "empty page"
                                       : "new page") +
                ", left: " + left);

        if (backupLeft) {
            // Step 100 is far beyond the 20 that the loop tries, so this run is meant to go on to
            // its own end. It must fail with 1 and not take the half-written file for a good one.
            EXPECT_EQ(RunEndedAt(folder.Path(), 100, false), 1u) << "the next run did not stop at the backup";
            // Does by hand what the user is told to do. The file is emptied first, so that a
            // longer, partly written page leaves no tail behind the old content.
            std::ofstream(save, std::ios::binary | std::ios::trunc) << ReadBytes(backup);
            // Removed after the copy back is made, since until then it may be the one place that
            // holds the old page. With it gone, the next run is no longer stopped.
            fs::remove(backup);
            EXPECT_EQ(ReadBytes(save), old);
        }
        // A run that goes the usual way, after the repair or straight after an early end that left
        // no backup. Either way it must succeed and leave two files.
        EXPECT_EQ(RunEndedAt(folder.Path(), 100, false), 0u);
        EXPECT_TRUE(ReadBytes(save).starts_with("<html>"));
        EXPECT_EQ(folder.Listing(), "in.txt out.html") << "a file was left";
    }
    EXPECT_EQ(status, 0u) << "the run never got to its end";
}

// Where no new file can be made beside the save file (the seam refuses it), the save file is
// written in place after a copy of its old content is made beside it; each failing step leaves the
// old content in the save file and no copy.
struct InPlaceRow {
    const char* name;
    // An empty value would match no step, so that NewFile would be the one step refused.
    std::optional<SaveStep> failing;  // besides NewFile
    bool succeeds;
    std::string listing;
};
void PrintTo(const InPlaceRow& row, std::ostream* out) {
    *out << row.name;
}

class InPlaceSteps : public Saving, public ::testing::WithParamInterface<InPlaceRow> {};

TEST_P(InPlaceSteps, KeepTheOldContentUntilTheNewIsFlushed) {
    const InPlaceRow& row = GetParam();
    const fs::path out = folder.Write("out.html", "the old page");
    SaveSettings settings;
    // Returning false makes the step fail. NewFile is refused in all rows, which forces the save
    // to be written in place, and the row's own step fails on top of it.
    settings.watch = [&](SaveStep step) { return step != SaveStep::NewFile && step != row.failing; };
    const auto seamed = MakeFileService(settings);
    auto save = seamed->Create(out, *opened);
    // A failure before the first write shows as a null result of Create. That is right just for
    // the rows that are not meant to succeed.
    if (!save) {
        EXPECT_FALSE(row.succeeds);
    } else {
        const bool written = Write(*save, "new page") == 8;
        // A short write already counts as failure, and && then leaves Commit uncalled. The save is
        // dropped uncommitted, which is when the old content has to be back in the file.
        EXPECT_EQ(written && save->Commit(), row.succeeds);
        save.reset();
    }
    // There are two allowed results and no mixture: the new page whole, or the old one as it was.
    EXPECT_EQ(ReadBytes(out), row.succeeds ? "new page" : "the old page");
    EXPECT_EQ(folder.Listing(), row.listing);
}

// Refusing Link changes nothing for a save written in place, so the first row succeeds. In the
// last row the new page is complete and just the backup cannot be removed, so the save counts as
// done and the copy stays in the listing.
INSTANTIATE_TEST_SUITE_P(
    Rows, InPlaceSteps,
    ::testing::Values(
        InPlaceRow{"written", SaveStep::Link, true, "in.txt out.html"},
        InPlaceRow{"failedBackupChangesNothing", SaveStep::Backup, false, "in.txt out.html"},
        InPlaceRow{"failedEmptyingChangesNothing", SaveStep::Empty, false, "in.txt out.html"},
        InPlaceRow{"failedWritePutsTheOldContentBack", SaveStep::Write, false, "in.txt out.html"},
        InPlaceRow{"failedFlushPutsTheOldContentBack", SaveStep::Flush, false, "in.txt out.html"},
        InPlaceRow{"backupNotRemovedStays", SaveStep::RemoveBackup, true,
                   ".out.html.kovrin-backup in.txt out.html"}),
    kovrin::testing::RowName());

}  // namespace
}  // namespace kovrin::platform
