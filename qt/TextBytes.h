#pragma once

#include <QString>

#include <filesystem>
#include <string>

// Where the window's texts (QString) meet the bytes of the file layer and the engine. Every
// conversion between the two goes through one of these, so no encoding is chosen by accident.
namespace kovrin::qt {

// A path typed into an edit box, in the system's own file name encoding, exactly as typed.
std::filesystem::path PathFromText(const QString& text);

// A path for an edit box or a message: its bytes read in the system's own file name encoding.
QString TextFromPath(const std::filesystem::path& path);

// Title and style sheet text as the engine takes them: code page 932 bytes, with a character
// that the code page cannot hold written as an HTML numeric character reference.
std::string Cp932FromText(const QString& text);

// A message of the run for the screen. Its fixed sentences are UTF-8; a path in front of a
// sentence is in the system's file name encoding and is decoded as such.
QString MessageText(const std::string& text);

}  // namespace kovrin::qt
