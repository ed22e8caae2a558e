/*
 * Turns an errno number into a Japanese sentence in two steps: a switch picks fixed words for the
 * numbers it knows, and the public function copies them into a string or, failing that, builds a
 * sentence around the number. No state is kept and errno itself is not read, so the caller passes
 * in the value it saved.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <string_view>

namespace kovrin::platform {

namespace {

// The views point at string literals, so they stay valid for the whole run. An empty view means
// the number has no words here.
std::string_view Words(int code) {
    switch (code) {
        case ENOSPC:
            return "ディスクの空き容量が足りません。";
        case EDQUOT:
            return "ディスクの使用量の上限 (クォータ) に達しました。";
        case EFBIG:
            return "ファイルが大きすぎます。";
        case EACCES:
        case EPERM:
            return "アクセスが許可されていません。";
        case EROFS:
            return "読み取り専用のファイルシステムです。";
        // On Linux this is the same number as EAGAIN, so a separate EAGAIN case would not compile.
        case EWOULDBLOCK:
            return "ほかのプログラムが使用中です。";
        case ETXTBSY:
        case EBUSY:
            return "使用中です。";
        case ENOENT:
            return "ファイルまたはフォルダーがありません。";
        case ENOTDIR:
            return "パスの途中にフォルダーでないものがあります。";
        case EISDIR:
            return "フォルダーです。";
        case EEXIST:
            return "同じ名前のものが既にあります。";
        case ENAMETOOLONG:
            return "パスが長すぎます。";
        case ELOOP:
            return "シンボリックリンクが多すぎるか、循環しています。";
        case EIO:
            return "入出力エラーが発生しました (ディスクや媒体の障害かもしれません)。";
        case ENXIO:
        case ENODEV:
            return "デバイスがありません。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case ENOMEM:
            return "メモリが足りません。";
        case EPIPE:
            return "出力先のパイプが閉じられています。";
        case EBADF:
            return "閉じられています。";
        case EMLINK:
            return "リンクが多すぎます。";
        case EXDEV:
            return "別のファイルシステムにまたがっています。";
        case EINTR:
            return "中断されました。";
        // Linux gives EOPNOTSUPP this same value, so that error lands here too.
        case ENOTSUP:
            return "このファイルシステムではできない操作です。";
        case ESTALE:
            return "ネットワーク上のファイルが無効になりました。";
        default:
            return {};
    }
}

}  // namespace

std::string SystemErrorCause(std::uint32_t code) {
    // A code above INT_MAX turns negative in the cast and matches no case; the fallback prints the
    // unsigned original.
    const std::string_view words = Words(static_cast<int>(code));
    if (!words.empty()) return std::string(words);
    return "システムのエラーです (errno " + std::to_string(code) + ")。";
}

}  // namespace kovrin::platform
