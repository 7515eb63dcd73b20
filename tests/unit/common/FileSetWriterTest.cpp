/*
 * Checks that FileSetWriter replaces a set of same-stem files as one unit. add gives the path to
 * write each new file at, leaveOut names old companions to delete, and commit puts the whole set
 * in place, writing a note on the given stream for each companion it removes. When commit fails,
 * it throws VarqError naming the file at fault and the old set stays whole. A writer destroyed
 * without commit removes what was written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../export/ScratchFolder.h"
#include "FileSetWriter.h"
#include "OutputFile.h"
#include "VarqError.h"

namespace varq {
namespace {

void writeText(const std::string& path, const std::string& text) {
    OutputFile out(path);
    out.write(text);
    out.close();
}

// The names in the folder, sorted.
std::vector<std::string> namesIn(const ScratchFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so the comparisons with literal vectors do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// An old set a.shp, a.dbf, a.prj; the new set a.shp, a.dbf, a.shx without a
// .prj. `spoil` may break the commit between writing and putting in place.
struct Replacement {
    std::string error;
    std::string notes;
};

using Spoiler = void (*)(const ScratchFolder& folder, const std::vector<std::string>& writing);

// Returns the error text, empty when commit succeeds, and the notes written up to the success or
// the throw.
Replacement replaceSet(const ScratchFolder& folder, Spoiler spoil) {
    folder.write("a.shp", "old shp");
    folder.write("a.dbf", "old dbf");
    folder.write("a.prj", "old prj");
    Replacement result;
    FileSetWriter set;
    std::vector<std::string> writing;
    for (const char* extension : {".shp", ".dbf", ".shx"}) {
        writing.push_back(set.add(folder.file(std::string("a") + extension)));
        // The bytes go to the path add returned, not to the final name; extension + 1 skips the
        // dot, so the .shx file holds "new shx".
        writeText(writing.back(), std::string("new ") + (extension + 1));
    }
    // a.prj is in the old set, so a committed set removes it and notes it.
    set.leaveOut(folder.file("a.prj"));
    set.leaveOut(folder.file("a.cpg"));  // not there: nothing to say
    // Runs after every new file is written and before commit starts moving anything.
    spoil(folder, writing);
    std::ostringstream notes;
    try {
        set.commit(notes);
    } catch (const VarqError& error) {
        result.error = error.what();
    }
    // Read after the catch, so a failed commit's notes are checked too; they must be empty.
    result.notes = notes.str();
    return result;
}

TEST(FileSetWriterTest, PutsTheWholeSetInPlaceOrLeavesTheOldOneWhole) {
    const struct {
        const char* what;
        Spoiler spoil;
        bool committed;
    } cases[] = {
        {"complete", [](const ScratchFolder&, const std::vector<std::string>&) {}, true},
        // the last file to be renamed is gone: the first two are put back
        {"a temporary lost",
         [](const ScratchFolder&, const std::vector<std::string>& writing) { ::unlink(writing[2].c_str()); },
         false},
        // the second old file cannot be moved aside: the first comes back
        {"an old file that cannot be moved aside",
         [](const ScratchFolder& folder, const std::vector<std::string>&) {
             // A non-empty directory placed at the name the old a.dbf would be moved aside to, so
             // that move fails after a.shp's has succeeded.
             const std::string aside = temporaryNameOf(folder.file("a.dbf"), "_varqold");
             ::mkdir(aside.c_str(), 0755);
             ::mkdir((aside + "/x").c_str(), 0755);
         },
         false},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so one case's leftovers cannot reach the next.
        ScratchFolder folder;
        const Replacement result = replaceSet(folder, c.spoil);
        if (c.committed) {
            EXPECT_EQ(result.error, "") << c.what;
            // No a.prj, and no name for a file being written or moved aside, is left behind.
            EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.dbf", "a.shp", "a.shx"})) << c.what;
            EXPECT_EQ(folder.read("a.shp"), "new shp") << c.what;
            EXPECT_EQ(folder.read("a.shx"), "new shx") << c.what;
            EXPECT_EQ(result.notes, "removed '" + folder.file("a.prj") +
                                        "', a companion of the old set that the new one does not have\n")
                << c.what;
        } else {
            // Ends at "a." so it matches whichever file of the set the error names.
            const std::string named = "'" + folder.file("a.");  // the file that could not be moved
            EXPECT_NE(result.error.find(named), std::string::npos) << c.what << ": " << result.error;
            std::error_code ignored;
            // Clears the blocking directory of the third case before listing; the other case has
            // none there, so the error is ignored.
            std::filesystem::remove_all(temporaryNameOf(folder.file("a.dbf"), "_varqold"), ignored);
            // The old three files are back under their own names, and a.shx never appears.
            EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a.dbf", "a.prj", "a.shp"})) << c.what;
            EXPECT_EQ(folder.read("a.shp"), "old shp") << c.what;
            EXPECT_EQ(folder.read("a.dbf"), "old dbf") << c.what;
            EXPECT_EQ(folder.read("a.prj"), "old prj") << c.what;
            EXPECT_EQ(result.notes, "") << c.what;
        }
    }
}

TEST(FileSetWriterTest, AnUnfinishedSetLeavesNothingBehind) {
    ScratchFolder folder;
    folder.write("b.txt", "old");
    {
        FileSetWriter set;
        writeText(set.add(folder.file("b.txt")), "new");
        writeText(set.add(folder.file("b.def")), "new");
        set.leaveOut(folder.file("b.txt.prj"));
    }
    // Both written files are gone, including b.def, which had no old file.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(folder.read("b.txt"), "old");
}

// A link stays a link, and the file it leads to takes the new bytes; a
// device takes a copy and stays a device.
TEST(FileSetWriterTest, KeepsLinksAndDevices) {
    ScratchFolder folder;
    folder.write("target.txt", "old");
    ASSERT_EQ(::symlink(folder.file("target.txt").c_str(), folder.file("link.txt").c_str()), 0);
    FileSetWriter set;
    writeText(set.add(folder.file("link.txt")), "through the link");
    // Written through the writer; after commit /dev/null must still be a character device.
    writeText(set.add("/dev/null"), "discarded");
    std::ostringstream notes;
    set.commit(notes);
    struct stat info {};
    ASSERT_EQ(::lstat(folder.file("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(folder.read("target.txt"), "through the link");
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // Only the link and its target remain: nothing was written beside them.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"link.txt", "target.txt"}));
}

}  // namespace
}  // namespace varq
