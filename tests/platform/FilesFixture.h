#pragma once

// What the file layer's tests share on every system: a source in a temporary folder, the service
// under test, and the helpers that read and write through it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace kovrin::platform::testing {

inline const std::string kSource = "ab\r\n\r\ncd";

inline std::string ReadAll(SourceFile& file) {
    std::string bytes(static_cast<std::size_t>(file.Length()), '\0');
    EXPECT_EQ(file.ReadAt(0, bytes.data(), file.Length()), file.Length());
    return bytes;
}

inline std::int64_t Write(SaveFile& save, const std::string& bytes) {
    return save.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Writes a document of about 5 MiB in writes of many sizes, small and larger than a buffer,
// each with bytes of its own; returns what the file must then hold.
inline std::string WriteManyBuffers(SaveFile& save) {
    std::string document;
    std::size_t size = 1;
    for (int i = 0; document.size() < (5u << 20); ++i) {
        std::string piece(size, static_cast<char>('a' + i % 26));
        piece.front() = '<';
        EXPECT_EQ(Write(save, piece), static_cast<std::int64_t>(piece.size()));
        document += piece;
        size = size * 7 % 1500007 + 1;
    }
    return document;
}

class Files : public ::testing::Test {
protected:
    kovrin::testing::TempFolder folder;
    std::unique_ptr<FileService> files = MakeFileService();
    std::filesystem::path source;

    void SetUp() override { source = folder.Write("in.txt", kSource); }
};

// Saving, with the source open as a run holds it.
class Saving : public Files {
protected:
    std::unique_ptr<SourceFile> opened;

    void SetUp() override {
        Files::SetUp();
        opened = files->OpenRead(source);
        ASSERT_NE(opened, nullptr);
    }

    std::unique_ptr<SaveFile> Create(const std::filesystem::path& save, SaveMode mode = SaveMode::Replace) {
        return files->Create(save, *opened, mode);
    }
};

}  // namespace kovrin::platform::testing
