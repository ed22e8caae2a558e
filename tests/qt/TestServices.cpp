/*
 * Builds the file service, the encoder and the service set once, on the first call, and hands
 * every caller that same set.
 */
#include "tests/qt/TestServices.h"

#include <QtTest>

#include <memory>

#include "platform/Files.h"
#include "platform/TextEncoding.h"

namespace kovrin::testing {

const form::Services& WindowServices() {
    static const std::unique_ptr<FileService> files = platform::MakeFileService();
    static const text::SystemTextEncoder encoder;
    static const form::Services services{*files, encoder, [](int) { QFAIL("the quit button was pressed"); }};
    return services;
}

}  // namespace kovrin::testing
