#include "platform/FileIdentity.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

namespace kovrin::platform {

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// `path` made absolute in the form CreateFileW takes at any length; nothing for a device, which
// the system names \\.\NAME (NUL, CON and COM1 among them, in any folder on older systems).
std::optional<std::wstring> FileName(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return std::nullopt;
    full.resize(length);
    if (StartsWith(full, L"\\\\?\\")) {
        const std::wstring_view rest = std::wstring_view(full).substr(4);
        const bool drive = rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
        if (drive || StartsWith(rest, L"UNC\\")) return full;
        return std::nullopt;
    }
    if (StartsWith(full, L"\\\\.\\")) return std::nullopt;
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    const std::optional<std::wstring> name = FileName(path.native());
    if (!name) return std::nullopt;
    // Reading attributes only takes no part in sharing, so a file another program holds with
    // share mode 0 is identified too.
    const HANDLE file = ::CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity;
    // The 128-bit id (ReFS needs it), where the system has it; the 64-bit index elsewhere.
    FILE_ID_INFO info{};
    BY_HANDLE_FILE_INFORMATION old{};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info)) {
        FileIdentity id{info.VolumeSerialNumber, 0, 0};
        static_assert(sizeof info.FileId == sizeof id.idLow + sizeof id.idHigh);
        std::memcpy(&id.idLow, info.FileId.Identifier, sizeof id.idLow);
        std::memcpy(&id.idHigh, info.FileId.Identifier + sizeof id.idLow, sizeof id.idHigh);
        identity = id;
    } else if (::GetFileInformationByHandle(file, &old)) {
        identity = FileIdentity{old.dwVolumeSerialNumber, 0,
                                (static_cast<std::uint64_t>(old.nFileIndexHigh) << 32) | old.nFileIndexLow};
    }
    ::CloseHandle(file);
    return identity;
}

}  // namespace kovrin::platform
