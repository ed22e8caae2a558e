#pragma once

#include <stdexcept>

namespace kovrin {

// A failure inside a conversion run; the run's one handler turns it into the file error message.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kovrin
