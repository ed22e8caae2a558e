#pragma once

#include <string>

// The run's message texts and captions, spelled out as the window must show them; a test
// compares what messages/ composes for a run's message with these.
namespace kovrin::testing::texts {

inline const std::string kSourceMissing = "\n\nこのファイルはありません。処理を中止します。";
inline const std::string kSourceMissingCaption = "KOVRIN - ファイル読み取りエラー";
inline const std::string kOverwrite = "\n\nこのファイルは存在します。上書きしてもよいですか？";
inline const std::string kOverwriteCaption = "KOVRIN - 保存ファイル";
inline const std::string kSucceeded = "タグの追加が正常終了しました。";
inline const std::string kSucceededCaption = "KOVRIN - 正常終了";
inline const std::string kFileError = "ファイル操作時にエラーが発生しました。";
inline const std::string kFileErrorCaption = "KOVRIN - ファイルエラー";
inline const std::string kSourceIsAFolder = "\n\nこれはファイルではなくフォルダーです。処理を中止します。";

// Causes a file error names after its step.
inline const std::string kNotRegular = "通常のファイルではありません (デバイス、FIFO など)。";
inline const std::string kDiskFull = "ディスクの空き容量が足りません。";
inline const std::string kHeldElsewhere = "ほかのプログラムが使用中です。";
inline const std::string kAccessDenied = "アクセスが許可されていません。";
inline const std::string kIsTheSource = "元のファイルと同じファイルです。";

}  // namespace kovrin::testing::texts
