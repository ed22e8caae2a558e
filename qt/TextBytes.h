#pragma once

#include <QString>

#include <string>
#include <string_view>

// Where the window's QStrings meet the texts of the window model and the engine. Every
// conversion between the two goes through one of these, so no encoding is chosen by accident.
namespace kovrin::qt {

// The model holds the edit boxes' texts in UTF-16, as QString does: a copy, nothing converted.
std::u16string ModelText(const QString& text);
QString WidgetText(std::u16string_view text);

// A message box's caption or text, which the model gives in UTF-8, or an exception's what(); a
// byte that begins no well-formed sequence becomes U+FFFD.
QString WidgetText(std::string_view utf8);

}  // namespace kovrin::qt
