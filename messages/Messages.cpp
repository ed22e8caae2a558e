#include "messages/Messages.h"

#include "platform/Unicode.h"

namespace kovrin::messages {

namespace {

bool IsAboutPath(MessageKind kind) {
    return kind == MessageKind::SourceMissing || kind == MessageKind::Overwrite;
}

}  // namespace

std::string_view Sentence(MessageKind kind) {
    switch (kind) {
        case MessageKind::SourceMissing:
            return "このファイルはありません。処理を中止します。";
        case MessageKind::Overwrite:
            return "このファイルは存在します。上書きしてもよいですか？";
        case MessageKind::Succeeded:
            return "タグの追加が正常終了しました。";
        case MessageKind::FileError:
            break;
    }
    return "ファイル操作時にエラーが発生しました。";
}

std::string_view Caption(MessageKind kind) {
    switch (kind) {
        case MessageKind::SourceMissing:
            return "KOVRIN - ファイル読み取りエラー";
        case MessageKind::Overwrite:
            return "KOVRIN - 保存ファイル";
        case MessageKind::Succeeded:
            return "KOVRIN - 正常終了";
        case MessageKind::FileError:
            break;
    }
    return "KOVRIN - ファイルエラー";
}

std::string BoxText(const Message& message) {
    std::string shown;
    if (IsAboutPath(message.kind)) {
        shown = text::Utf8FromPathOrReplace(message.path);
        shown += "\n\n";
    }
    shown += Sentence(message.kind);
    return shown;
}

}  // namespace kovrin::messages
