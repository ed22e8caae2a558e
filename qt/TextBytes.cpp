/*
 * Copies UTF-16 between QString and standard strings; UTF-8 is decoded to UTF-16 first.
 */
#include "qt/TextBytes.h"

#include "platform/Unicode.h"

namespace kovrin::qt {

std::u16string ModelText(const QString& text) {
    // The explicit length keeps text after an embedded NUL.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QString WidgetText(std::u16string_view text) {
    // A view may lack a terminating NUL, so its size is passed.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString WidgetText(std::string_view utf8) {
    return WidgetText(std::u16string_view(text::Utf16FromUtf8OrReplace(utf8)));
}

}  // namespace kovrin::qt
