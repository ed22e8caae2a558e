/*
 * Builds the pieces of an HTML page from plain text: the head and tail around the body, and the
 * marked-up paragraphs between them. MakeFileProc prepares an engine by escaping and encoding the
 * title and href, which GetFrame later writes as ready bytes. The paragraph methods are thin: each
 * picks options and an extent and leaves the scanning to MarkParagraphs. Between calls the only
 * position kept is the caller's `offset`, so paragraphs are read in order by passing the same
 * variable back.
 */
#include "engine/FileProc.h"

#include "engine/ByteSink.h"
#include "engine/Markup.h"
#include "engine/SourceReader.h"

namespace kovrin {

namespace {

// The bytes of a C string as an edit box holds it: everything before the first zero byte.
std::string_view UpToZero(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\0'));
}

std::string_view EncodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::ShiftJis:
            return "shift_jis";
        case Encoding::EucJp:
            return "euc-jp";
        case Encoding::Utf8:
            return "utf-8";
        case Encoding::Iso2022Jp:
            break;
    }
    return "iso-2022-jp";
}

// The options of a paragraph read as it stands, without markup.
const ConversionOptions& NoMarkup() {
    static const ConversionOptions options = [] {
        ConversionOptions plain;
        plain.tagP = false;
        plain.tagBr = false;
        return plain;
    }();
    return options;
}

}  // namespace

// Going byte by byte is sound for UTF-8, whose multi-byte characters hold no ASCII bytes.
// References already in the text are escaped again: "&lt;" becomes "&amp;lt;".
std::string WithMarkupCharactersEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

FileProc MakeFileProc(const ConversionOptions& options, const TextEncoder& encoder) {
    return MakeFileProc(options, encoder, HeadEncoding(options));
}

// `head` decides only how the title and href are encoded; the charset GetFrame declares comes from
// options.charCodeIndex, so the two have to agree. The layout keeps its defaults.
FileProc MakeFileProc(const ConversionOptions& options, const TextEncoder& encoder, Encoding head) {
    FileProc engine;
    engine.options = options;
    // Escaped as typed, before encoding: the encoded bytes of a two-byte character in ISO-2022-JP
    // may be these very bytes, and the references the encoder writes must stay references.
    engine.options.titleText = encoder.Encode(WithMarkupCharactersEscaped(options.titleText), head);
    engine.options.cssHref = encoder.Encode(WithMarkupCharactersEscaped(options.cssHref), head);
    return engine;
}

std::string FileProc::GetFrame(std::int32_t part) const {
    if (!options.tagHeader) return {};
    const std::string_view lineEnd = LineEndBytes(layout.lineEnd);
    std::string text;
    const auto line = [&](auto... pieces) {
        ((text += pieces), ...);
        text += lineEnd;
    };
    if (part != 0) {
        line("</body>");
        text += "</html>";
        return text;
    }

    line("<html>");
    line("<head>");
    const std::string_view title = UpToZero(options.titleText);
    if (options.title && !title.empty()) line("<title>", title, "</title>");
    // A negative index leaves the declaration out.
    if (options.charCode && options.charCodeIndex >= 0) {
        line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=",
             EncodingName(DeclaredEncoding(options.charCodeIndex)), "\">");
    }
    const std::string_view href = UpToZero(options.cssHref);
    if (options.css && !href.empty()) line("<link rel=\"STYLESHEET\" href=\"", href, "\" type=\"text/css\">");
    line("</head>");
    line("<body bgcolor=\"#FFFFFF\">");
    return text;
}

// The text keeps the first line end of its separator. With CR LF, "ab\r\n\r\ncd" (size 8) gives
// "ab\r\n" and offset 6, then "cd" and offset 9. An empty result doesn't mean the end, since empty
// paragraphs give one too; only an offset above `size` does.
std::string FileProc::ReadParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) const {
    StringSink sink;
    MarkParagraphs(source, offset, size, NoMarkup(), layout, Extent::NextParagraph, sink);
    return sink.Take();
}

std::string FileProc::TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size) const {
    StringSink sink;
    TagParagraph(source, offset, size, sink);
    return sink.Take();
}

void FileProc::TagParagraph(SourceReader& source, std::int64_t& offset, std::int64_t size,
                            ByteSink& sink) const {
    MarkParagraphs(source, offset, size, options, layout, Extent::NextParagraph, sink);
}

void FileProc::TagBody(SourceReader& source, ByteSink& sink) const {
    // The paragraphs from the start, as calls of TagParagraph would give them one by one.
    std::int64_t offset = 0;
    // WholeBody carries on past each separator in a single pass, so the final offset isn't needed.
    MarkParagraphs(source, offset, source.Size(), options, layout, Extent::WholeBody, sink);
}

// Blank lines and 0x00 bytes don't split or cut the text here. "a\r\nb" becomes "a<br>\r\nb",
// while "a>\r\nb" stays as it is because its line ends in ">".
std::string FileProc::InsertBr(std::string_view text) {
    StringSink sink;
    MarkLineBreaks(text, sink);
    return sink.Take();
}

}  // namespace kovrin
