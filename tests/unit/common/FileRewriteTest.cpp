#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "FileRewrite.h"
#include "OutputFile.h"

namespace varq {
namespace {

constexpr size_t kLargeFileSize = 6 << 20;  // large enough to be let go in the background

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'o');
}

void rewrite(const std::string& path, const std::string& text, OldFile old = OldFile::ReplacedWhenLarge) {
    OutputFile out(path, old);
    out.write(text);
    out.close();
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// A large working file is replaced by a new one, holding only the new text
// and keeping the old permissions; small files are emptied in place.
TEST(FileRewriteTest, ReplacesLargeFileKeepingItsPermissions) {
    for (const size_t oldSize : {size_t{10}, kLargeFileSize}) {
        const std::string path = "file_rewrite_plain";
        writeFile(path, oldSize);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        rewrite(path, "new\n");
        EXPECT_EQ(contents(path), "new\n") << oldSize;
        EXPECT_EQ(statOf(path).st_mode & 07777, 0640u) << oldSize;
        std::remove(path.c_str());
    }
}

// Only a caller that asks for it gets a large file replaced (a new inode);
// every other output file, and every small one, is emptied in place.
TEST(FileRewriteTest, ReplacesOnlyWhenTheCallerAsks) {
    struct Case {
        OldFile old;
        size_t oldSize;
        bool replaced;
    };
    const Case cases[] = {
        {OldFile::ReplacedWhenLarge, kLargeFileSize, true},
        {OldFile::ReplacedWhenLarge, 10, false},
        {OldFile::EmptiedInPlace, kLargeFileSize, false},
        {OldFile::EmptiedInPlace, 10, false},
    };
    const std::string path = "file_rewrite_choice";
    for (const Case& c : cases) {
        writeFile(path, c.oldSize);
        const ino_t before = statOf(path).st_ino;
        // the old file held open keeps its inode from being reused by the new one
        std::ifstream held(path);
        rewrite(path, "chosen\n", c.old);
        EXPECT_EQ(contents(path), "chosen\n");
        EXPECT_EQ(statOf(path).st_ino != before, c.replaced)
            << (c.old == OldFile::ReplacedWhenLarge ? "replaced when large, " : "emptied in place, ") << c.oldSize;
        std::remove(path.c_str());
    }
}

// A file with a second name, or reached through a symbolic link, is emptied
// in place: every name still leads to the new text.
TEST(FileRewriteTest, EmptiesLinkedFilesInPlace) {
    const std::string target = "file_rewrite_target";
    const std::string hardLink = "file_rewrite_hard";
    const std::string symbolicLink = "file_rewrite_symbolic";
    std::remove(hardLink.c_str());
    std::remove(symbolicLink.c_str());
    writeFile(target, kLargeFileSize);
    ASSERT_EQ(::link(target.c_str(), hardLink.c_str()), 0);
    rewrite(hardLink, "through the second name\n");
    EXPECT_EQ(contents(target), "through the second name\n");
    EXPECT_EQ(statOf(target).st_ino, statOf(hardLink).st_ino);

    std::remove(hardLink.c_str());
    writeFile(target, kLargeFileSize);
    ASSERT_EQ(::symlink(target.c_str(), symbolicLink.c_str()), 0);
    rewrite(symbolicLink, "through the link\n");
    EXPECT_TRUE(S_ISLNK(statOf(symbolicLink).st_mode));
    EXPECT_EQ(contents(target), "through the link\n");
    std::remove(symbolicLink.c_str());
    std::remove(target.c_str());
}

// A replaced file keeps its owner and group as well as its permissions; a
// working file written aside replaces the old one only when put in place.
TEST(FileRewriteTest, ReplacementsKeepOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file another owner";
    }
    const std::string path = "file_rewrite_owned";
    // the run's own user with another group, and another user
    const std::pair<uid_t, gid_t> owners[] = {{0, 4322}, {4321, 4322}};
    for (const auto& owner : owners) {
        for (const bool deferred : {false, true}) {
            for (const size_t oldSize : {size_t{10}, kLargeFileSize}) {
                writeFile(path, oldSize);
                ASSERT_EQ(::chown(path.c_str(), owner.first, owner.second), 0);
                ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
                if (deferred) {
                    DeferredWorkingFile file(path);
                    rewrite(file.writingPath(), "aside\n");
                    EXPECT_EQ(contents(path).size(), oldSize) << "before it is put in place";
                    file.putInPlace();
                    EXPECT_EQ(contents(path), "aside\n");
                    EXPECT_FALSE(std::ifstream(file.writingPath()).good());
                } else {
                    rewrite(path, "new\n");
                    EXPECT_EQ(contents(path), "new\n");
                }
                const struct stat info = statOf(path);
                EXPECT_EQ(info.st_uid, owner.first) << oldSize << " " << deferred;
                EXPECT_EQ(info.st_gid, owner.second) << oldSize << " " << deferred;
                EXPECT_EQ(info.st_mode & 07777, 0604u) << oldSize << " " << deferred;
                std::remove(path.c_str());
            }
        }
    }
}

// A working file written aside and never put in place leaves the old one.
TEST(FileRewriteTest, AWorkingFileNotPutInPlaceLeavesTheOldOne) {
    const std::string path = "file_rewrite_kept";
    writeFile(path, 10);
    std::string writing;
    {
        DeferredWorkingFile file(path);
        writing = file.writingPath();
        rewrite(writing, "dropped\n");
    }
    EXPECT_EQ(contents(path), std::string(10, 'o'));
    EXPECT_FALSE(std::ifstream(writing).good());
    std::remove(path.c_str());
}

}  // namespace
}  // namespace varq
