/*
 * Gives each test a fresh folder under the system temporary directory, created by mkdtemp from a
 * unique-name pattern and deleted with all its contents when the object is destroyed. Names given
 * to file, write, read and exists are joined onto the folder path, so they are relative to the
 * folder.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varq {

// A folder of its own for one test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varq-test-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so afterwards pattern holds the created folder's
        // name. On failure the test is marked failed, but the object is still built.
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a scratch folder";
        }
        path_ = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The error code overload is used so that a failed removal cannot throw from the
        // destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // the folder with a final '/'
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream out(file(name), std::ios::binary);
        out << content;
        EXPECT_TRUE(out.good()) << name;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        EXPECT_TRUE(in.good()) << "cannot read " << name;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    std::string path_;
};

}  // namespace varq
