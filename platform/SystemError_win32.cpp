/*
 * Turns a Win32 error number into a Japanese sentence: a switch groups related codes under shared
 * fixed words, and the public function copies those words or falls back to a sentence carrying the
 * number. GetLastError is not called here, so the caller must fetch the number before another API
 * call can overwrite it.
 */
#include "platform/SystemError.h"

#include <windows.h>

#include <string_view>

namespace kovrin::platform {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The views point at string literals and never dangle; an empty one tells the caller that the code
// has no words. Plain Win32 codes are matched, not HRESULTs: 112 (ERROR_DISK_FULL) finds its
// sentence, while 0x80070070, the same error wrapped as an HRESULT, reaches the default.
std::string_view Words(DWORD code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "ディスクの空き容量が足りません。";
        case kDiskQuotaExceeded:
            return "ディスクの使用量の上限 (クォータ) に達しました。";
        case ERROR_FILE_TOO_LARGE:
            return "ファイルが大きすぎます。";
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return "アクセスが許可されていません。";
        case ERROR_WRITE_PROTECT:
            return "書き込み禁止の媒体です。";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        // Reported when a file cannot be changed, for instance truncated, because a mapped section
        // of it is still open.
        case ERROR_USER_MAPPED_FILE:
            return "ほかのプログラムが使用中です。";
        case ERROR_FILE_NOT_FOUND:
        // Windows tells a missing folder on the way (3) from a missing file (2); both share one
        // sentence that covers either.
        case ERROR_PATH_NOT_FOUND:
            return "ファイルまたはフォルダーがありません。";
        case ERROR_DIRECTORY:
            return "パスの途中にフォルダーでないものがあります。";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return "同じ名前のものが既にあります。";
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return "ファイル名が正しくありません。";
        case ERROR_FILENAME_EXCED_RANGE:
            return "パスが長すぎます。";
        case ERROR_CANT_RESOLVE_FILENAME:
            return "シンボリックリンクが多すぎるか、循環しています。";
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
            return "入出力エラーが発生しました (ディスクや媒体の障害かもしれません)。";
        case ERROR_NOT_READY:
            return "デバイスの準備ができていません。";
        case ERROR_TOO_MANY_OPEN_FILES:
            return "開いているファイルが多すぎます。";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return "メモリが足りません。";
        case ERROR_BROKEN_PIPE:
        // Writing to a pipe whose other end is closing gives this code rather than
        // ERROR_BROKEN_PIPE, so both are needed.
        case ERROR_NO_DATA:
            return "出力先のパイプが閉じられています。";
        case ERROR_INVALID_HANDLE:
            return "閉じられています。";
        case ERROR_NOT_SAME_DEVICE:
            return "別のドライブにまたがっています。";
        // These three come from ReplaceFile, and differ in which names the old and new files are
        // left under; the sentence says only that the replacement failed.
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            return "古いファイルを新しいファイルに置き換えられませんでした。";
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_BAD_NETPATH:
            return "ネットワーク上のファイルに届きません。";
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return "このファイルシステムではできない操作です。";
        default:
            return {};
    }
}

}  // namespace

std::string SystemErrorCause(std::uint32_t code) {
    const std::string_view words = Words(code);
    if (!words.empty()) return std::string(words);
    // Keeps the number so an unlisted error can still be looked up: 87 ends as "(エラー番号 87)".
    return "システムのエラーです (エラー番号 " + std::to_string(code) + ")。";
}

}  // namespace kovrin::platform
