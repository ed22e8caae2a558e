#pragma once

#include <string>

// The worked example most suites convert: two paragraphs, and the document the window writes
// for it as it opens (frame with the iso-2022-jp meta element, p and br on).
namespace kovrin::testing {

inline const std::string kExampleSource = "One\r\nTwo\r\n\r\nThree";
inline const std::string kExampleDocument =
    "<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-2022-jp\">\r\n"
    "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
    "<p>\r\nOne<br>\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n"
    "</body>\r\n</html>";

}  // namespace kovrin::testing
