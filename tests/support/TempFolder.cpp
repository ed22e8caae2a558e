/*
 * Gives a test a private folder on the real disk and reads back what was left there. The
 * constructor tries random names until it creates a folder that was not there before, and the
 * destructor opens up permissions before removing the tree. Failures to create or write throw,
 * while those during removal are dropped, since a destructor must not throw.
 */
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kovrin::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // The array's size of 37 counts the closing zero, so the last index drawn is 35, the '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    const fs::path top = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "kovrin-test-";
        for (int i = 0; i < 6; ++i) name.push_back(kAlphabet[pick(random)]);
        // Made only if it did not exist, so the folder is this object's alone.
        if (fs::create_directory(top / name)) {
            fs::permissions(top / name, fs::perms::owner_all, fs::perm_options::replace);
            path_ = top / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code error;
    // A folder without write permission would keep its files from being removed, and so would a
    // read-only file on Windows.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    // Stepping with increment(error) rather than ++ makes a failure end the loop instead of
    // throwing.
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // Changing permissions follows a link, so a link to somewhere outside the folder would
        // have its target altered.
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, error);
}

fs::path TempFolder::Write(const fs::path& name, const std::string& bytes) const {
    const fs::path path = path_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed opening or write while it can still be reported; closing
    // in the destructor would hide it.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string TempFolder::Listing() const {
    return ListFolder(path_);
}

std::string ListFolder(const fs::path& folder) {
    std::vector<std::string> names;
    // UTF-8 on every system: on Windows string() does not give UTF-8.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) listing += (listing.empty() ? "" : " ") + name;
    return listing;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kovrin::testing
