#include "engine/Options.h"

namespace kovrin {

Encoding HeadEncoding(const ConversionOptions& options) {
    // The conditions under which GetFrame writes the meta element.
    if (!options.tagHeader || !options.charCode || options.charCodeIndex < 0) return Encoding::ShiftJis;
    return DeclaredEncoding(options.charCodeIndex);
}

}  // namespace kovrin
