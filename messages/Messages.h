#pragma once

#include <string>
#include <string_view>

#include "engine/ConversionRun.h"

// The program's words, as both windows and the command line say them: the engine reports what
// happened (a message's kind and the path it concerns), the front ends word it from here.
namespace kovrin::messages {

// The sentence of each message of a run, the same in every front end. A source that is a folder
// has a sentence of its own.
std::string_view Sentence(MessageKind kind);
std::string_view Sentence(const Message& message);

// What a file error adds to its sentence: the file at fault, the step that failed and the cause,
// as "PATH: 保存ファイルに書き込めません: ディスクの空き容量が足りません。" (without "PATH: " for
// standard output). Empty for a message that carries no failure.
std::string FailureLine(const Message& message);

// A window's box for a message of a run: its caption ("KOVRIN - " and a short word) and its
// text, UTF-8. A text about a path begins with the path, followed by an empty line and the
// sentence. A file error's text is its sentence and, on a line of its own, the failure line.
std::string_view Caption(MessageKind kind);
std::string BoxText(const Message& message);

// The box of a path the window cannot take.
inline constexpr std::string_view kBadFileName = "指定したファイル名が正しくありませんでした。";
inline constexpr std::string_view kBadFileNameCaption = "KOVRIN - エラー";

// What the error box says of an exception that brings no words of its own.
inline constexpr std::string_view kUnexpectedError = "予期しないエラーが発生しました。";

}  // namespace kovrin::messages
