#include "engine/Paths.h"

namespace kovrin {

std::filesystem::path ProposeSavePath(const std::filesystem::path& source) {
    // Searched in the native form: "." never occurs inside a multi-byte character of UTF-8 or
    // of a wide string, so only the character itself is found.
    using string_type = std::filesystem::path::string_type;
    const string_type& native = source.native();
    const auto dot = native.rfind(static_cast<string_type::value_type>('.'));
    string_type proposed = dot == string_type::npos ? string_type{} : native.substr(0, dot);
    for (const char c : {'.', 'h', 't', 'm', 'l'})
        proposed.push_back(static_cast<string_type::value_type>(c));
    return std::filesystem::path(std::move(proposed));
}

}  // namespace kovrin
