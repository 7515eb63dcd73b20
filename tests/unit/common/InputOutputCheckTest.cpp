/*
 * Checks that InputOutputCheck refuses any output, or removed companion, that is the same file as
 * an input, whether by the same name, another path, a hard link or a symbolic link. It also
 * refuses two outputs naming one file, even one not yet created. check throws VarqError with exit
 * status 1 and a message naming both paths. Distinct files, and inputs that do not exist, pass.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../export/ScratchFolder.h"
#include "InputOutputCheck.h"
#include "VarqError.h"

namespace varq {
namespace {

// Every way of naming an input (or another output) as an output is refused
// with both names; distinct files, and inputs that are not there, pass.
TEST(InputOutputCheckTest, RefusesAnOutputThatIsAnInputUnderAnyName) {
    ScratchFolder folder;
    folder.write("in.shp", "shapes");
    folder.write("other.txt", "other");
    ASSERT_EQ(::link(folder.file("in.shp").c_str(), folder.file("hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("in.shp").c_str(), folder.file("soft.txt").c_str()), 0);
    const std::string in = folder.file("in.shp");
    const struct {
        const char* what;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> removed;
        const char* refusal;  // "" when the check passes; else both names, in this order
    } cases[] = {
        {"distinct files",
         {in, folder.file("missing.dbf")},
         {folder.file("out.txt"), folder.file("other.txt")},
         {},
         ""},
        {"the same name", {in}, {in}, {}, "cannot write 'IN': it is the input file 'IN'"},
        {"another path",
         {in},
         {folder.path() + "./in.shp"},
         {},
         "cannot write 'DIR./in.shp': it is the input file 'IN'"},
        {"a hard link",
         {in},
         {folder.file("hard.txt")},
         {},
         "cannot write 'DIRhard.txt': it is the input file 'IN'"},
        {"a symbolic link",
         {in},
         {folder.file("soft.txt")},
         {},
         "cannot write 'DIRsoft.txt': it is the input file 'IN'"},
        {"a removed companion",
         {in},
         {},
         {folder.file("hard.txt")},
         "cannot remove 'DIRhard.txt': it is the input file 'IN'"},
        {"two outputs, one not there yet",
         {},
         {folder.file("new.def"), folder.path() + "./new.def"},
         {},
         "cannot write both 'DIRnew.def' and 'DIR./new.def'"},
    };
    for (const auto& c : cases) {
        // A fresh check per case, so the paths of one case never meet those of another.
        InputOutputCheck check;
        for (const std::string& path : c.inputs) {
            check.addInput(path);
        }
        for (const std::string& path : c.outputs) {
            check.addOutput(path);
        }
        for (const std::string& path : c.removed) {
            check.addRemoved(path);
        }
        // Stays empty when check passes.
        std::string refusal;
        try {
            check.check();
        } catch (const VarqError& error) {
            refusal = error.what();
            EXPECT_EQ(error.exitStatus(), 1) << c.what;
        }
        std::string expected = c.refusal;
        // "IN" in the expected text stands for the input path.
        for (size_t at; (at = expected.find("IN")) != std::string::npos;) {
            expected.replace(at, 2, in);
        }
        // "DIR" stands for folder.path(); the expected texts join names straight onto it, as
        // folder.file does.
        for (size_t at; (at = expected.find("DIR")) != std::string::npos;) {
            expected.replace(at, 3, folder.path());
        }
        // Only a prefix is compared, so the message may say more after both names.
        EXPECT_EQ(refusal.substr(0, expected.size()), expected) << c.what;
        // Together with the prefix check, an empty expectation demands that check did not throw.
        EXPECT_EQ(refusal.empty(), expected.empty()) << c.what;
    }
    // Running the check leaves the input's bytes untouched.
    EXPECT_EQ(folder.read("in.shp"), "shapes");
}

}  // namespace
}  // namespace varq
