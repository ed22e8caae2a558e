/*
 * Turns a message of a run into the Japanese UTF-8 text shown to the user. BoxText joins the
 * parts: the path for some kinds, then the sentence, then the line FailureLine builds from the
 * step, the cause and a backup's path. The functions keep no state, so they can be called in any
 * order. Each switch has no default label and lets its last enumerator break to the return below,
 * so a value outside the enumeration gets that text too.
 */
#include "messages/Messages.h"

#include "platform/SystemError.h"
#include "platform/Unicode.h"

namespace kovrin::messages {

namespace {

// A file error is not among these kinds: FailureLine puts its path in front of the step instead,
// so the box does not open with it.
bool IsAboutPath(MessageKind kind) {
    return kind == MessageKind::SourceMissing || kind == MessageKind::Overwrite;
}

// What the run was doing with which file, as the failure line names it.
std::string_view StepText(FileStep step) {
    switch (step) {
        case FileStep::OpenSource:
            return "元のファイルを開けません";
        case FileStep::ReadSource:
            return "元のファイルを読めません";
        case FileStep::ReadStandardInput:
            return "標準入力を読めません";
        case FileStep::CreateSave:
            return "保存ファイルを作れません";
        case FileStep::WriteSave:
            return "保存ファイルに書き込めません";
        case FileStep::FlushSave:
            return "保存ファイルをディスクに書き出せません";
        case FileStep::PutInPlace:
            return "保存ファイルを保存先に置けません";
        case FileStep::FlushFolder:
            return "保存先のフォルダーをディスクに書き出せません";
        case FileStep::Backup:
            return "保存ファイルの元の内容を控えられません";
        case FileStep::WriteStandardOutput:
            break;
    }
    return "標準出力に書き込めません";
}

// The file layer's own reasons, where no system error says it.
std::string RefusalText(const FileFailure& failure) {
    switch (failure.refusal) {
        case FileRefusal::None:
            return {};
        case FileRefusal::EmptyPath:
            return "パスが空です。";
        case FileRefusal::Folder:
            return "フォルダーです。";
        case FileRefusal::NotRegular:
            return "通常のファイルではありません (デバイス、FIFO など)。";
        case FileRefusal::IsTheSource:
            return "元のファイルと同じファイルです。";
        case FileRefusal::Shrank:
            return "読んでいる間にファイルが短くなりました。";
        case FileRefusal::Appeared:
            return "実行中にほかのプログラムがこの名前のファイルを作りました。";
        case FileRefusal::UnsafeLink:
            return "共有フォルダーにあるほかのユーザーのシンボリックリンクはたどりません。";
        case FileRefusal::DanglingLink:
            return "シンボリックリンクの先がありません。";
        case FileRefusal::ReadOnly:
            return "読み取り専用のファイルです。";
        case FileRefusal::Device:
            return "デバイスの名前です。";
        case FileRefusal::Closed:
            return "プログラムの開始時から閉じられています。";
        case FileRefusal::BackupLeftOver:
            break;
    }
    // Reached for BackupLeftOver: the sentence repeats the backup's path in each instruction, so
    // the user can restore the old content or discard it.
    const std::string backup = text::Utf8FromPathOrReplace(failure.backup);
    return "以前の実行がこのファイルへの書き込みの途中で終わり、その前の内容を " + backup +
           " に残しています。元に戻すには、その内容を保存ファイルにコピーしてから " + backup +
           " を削除してください。戻さないときは " + backup + " を削除してください。";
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

// The failure is tested before it is read, since a missing source may come without one; it then
// gets the plain sentence of its kind.
std::string_view Sentence(const Message& message) {
    if (message.kind == MessageKind::SourceMissing && message.failure &&
        message.failure->refusal == FileRefusal::Folder)
        return "これはファイルではなくフォルダーです。処理を中止します。";
    return Sentence(message.kind);
}

std::string FailureLine(const Message& message) {
    if (message.kind != MessageKind::FileError || !message.failure) return {};
    const FileFailure& failure = *message.failure;
    std::string line;
    if (!message.path.empty()) {
        line = text::Utf8FromPathOrReplace(message.path);
        line += ": ";
    }
    line += StepText(failure.step);
    // A refusal wins over a system error code; with neither, the cause stays empty.
    std::string cause = failure.refusal != FileRefusal::None ? RefusalText(failure)
                        : failure.systemError != 0           ? platform::SystemErrorCause(failure.systemError)
                                                             : std::string();
    if (cause.empty()) {
        // The step texts have no full stop of their own, while the refusal texts end with one, so
        // it is added only here.
        line += "。";
    } else {
        line += ": ";
        line += cause;
    }
    // A save file written in place whose old content could not be put back keeps it aside.
    if (!failure.backup.empty() && failure.refusal != FileRefusal::BackupLeftOver) {
        // BackupLeftOver is kept out because its refusal text has already named the backup.
        line += " 元の内容は ";
        line += text::Utf8FromPathOrReplace(failure.backup);
        line += " に残っています。";
    }
    return line;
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

// For Overwrite and the path page.html this gives "page.html", an empty line and the question.
std::string BoxText(const Message& message) {
    std::string shown;
    if (IsAboutPath(message.kind)) {
        shown = text::Utf8FromPathOrReplace(message.path);
        shown += "\n\n";
    }
    shown += Sentence(message);
    // FailureLine is empty for every kind but FileError, so other boxes get no trailing line
    // break.
    if (const std::string failure = FailureLine(message); !failure.empty()) {
        shown += '\n';
        shown += failure;
    }
    return shown;
}

}  // namespace kovrin::messages
