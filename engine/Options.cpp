#include "engine/Options.h"

namespace kovrin {

Encoding HeadEncoding(const ConversionOptions& options) {
    // The conditions under which GetFrame writes the meta element.
    if (!options.tagHeader || !options.charCode || options.charCodeIndex < 0) return Encoding::ShiftJis;
    return DeclaredEncoding(options.charCodeIndex);
}

FileProc MakeFileProc(const ConversionOptions& options, const TextEncoder& encoder) {
    const Encoding head = HeadEncoding(options);
    FileProc engine;
    engine.bTagP = options.tagP ? 1 : 0;
    engine.bTagBr = options.tagBr ? 1 : 0;
    engine.bTagHeader = options.tagHeader ? 1 : 0;
    engine.bTitle = options.title ? 1 : 0;
    engine.strTitle = encoder.Encode(options.titleText, head);
    engine.bCharCode = options.charCode ? 1 : 0;
    engine.nCharCode = options.charCodeIndex;
    engine.bCss = options.css ? 1 : 0;
    engine.strCss = encoder.Encode(options.cssHref, head);
    return engine;
}

}  // namespace kovrin
