#pragma once

#include <string>

// The texts most suites share: the frame the window writes as it opens (the iso-2022-jp meta
// element, no title, no link), and the worked example with the document written for it then
// (p and br on).
namespace kovrin::testing {

inline const std::string kDefaultHead =
    "<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-2022-jp\">\r\n"
    "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
inline const std::string kTail = "</body>\r\n</html>";

inline const std::string kExampleSource = "One\r\nTwo\r\n\r\nThree";
inline const std::string kExampleBody = "<p>\r\nOne<br>\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n";
inline const std::string kExampleDocument = kDefaultHead + kExampleBody + kTail;

// The frame kovrin-convert writes by default for a source of ASCII alone: it declares the encoding
// found in the source, and utf-8 where the bytes can't tell.
inline const std::string kCommandLineHead =
    "<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
    "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
inline const std::string kCommandLineExampleDocument = kCommandLineHead + kExampleBody + kTail;

}  // namespace kovrin::testing
