/*
 * Tests a line reader and a buffered output file against each other. Each test writes a scratch
 * file with OutputFile, closes it, reads it back with TextLineReader or a plain ifstream, and
 * removes it. Reading is checked for both line ends, for lines far longer than any single read,
 * and for string and string_view reads agreeing line for line. It is also checked that failures
 * name the file and the line. Writing is checked for the first write of each kind, for errors from
 * a full device, and for a background writer that keeps byte order across a flush.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFile.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {
namespace {

// Paths are relative to the working directory, and each test passes its own suffix so that their
// files don't clash.
std::string scratchPath(const char* name) { return std::string("text_files_test_") + name; }

TEST(TextFilesTest, ReadsLinesOfAnyLengthAndBothLineEnds) {
    const std::string path = scratchPath("lines");
    // 3 << 20 gives a line of 3,145,728 bytes, which checks that line length is not capped.
    const std::string longLine(3 << 20, 'x');
    {
        OutputFile out(path);
        out.write("first\r\n");
        out.write(longLine);
        out.write("\n\nlast");
        out.close();
    }
    TextLineReader reader(path);
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(reader.readLine(line));
    // The "\n\n" after the long line yields one empty line between it and "last".
    EXPECT_EQ(line, "");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "last");
    // "last" has no line feed after it, so the final line counts as unterminated.
    EXPECT_FALSE(reader.lastLineEndedWithLineFeed());
    EXPECT_EQ(reader.lineNumber(), 4);
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_EQ(reader.bytesRead(), reader.fileSize());
    // The size is traced as 7 bytes of "first\r\n", plus the long line, plus 2 bytes of "\n\n",
    // plus 4 bytes of "last". The carriage return counts here even though readLine drops it.
    EXPECT_EQ(reader.fileSize(), 7 + longLine.size() + 2 + 4);
    std::remove(path.c_str());
}

TEST(TextFilesTest, LineViewsMatchLinesAcrossTheReadBuffer) {
    // lines of many lengths, so that some of them span two reads of the buffer
    const std::string path = scratchPath("views");
    std::vector<std::string> written;
    {
        OutputFile out(path);
        // There are 40,000 lines whose lengths (i * 7919) % 311 run from 0 to 310. Each i with i %
        // 10000 == 5000 (5,000, 15,000, ...) gets 5 MiB instead, and every third line ends in
        // "\r\n".
        for (int i = 0; written.size() < 40'000; ++i) {
            // and a few of several megabytes, longer than the buffer many times over
            const size_t length = i % 10'000 == 5'000 ? size_t{5} << 20 : static_cast<size_t>((i * 7919) % 311);
            std::string line(length, static_cast<char>('a' + i % 26));
            out.write(line);
            out.write(i % 3 == 0 ? "\r\n" : "\n");
            written.push_back(line);
        }
        out.write("tail");
        written.push_back("tail");
        out.close();
    }
    TextLineReader lines(path);
    // Two readers of the same file step in lockstep, so each view is compared right after its own
    // read with the string line of the same number.
    TextLineReader views(path);
    std::string line;
    std::string_view view;
    for (const std::string& expected : written) {
        ASSERT_TRUE(lines.readLine(line));
        ASSERT_TRUE(views.readLineView(view));
        ASSERT_EQ(line, expected);
        ASSERT_EQ(view, expected);
        ASSERT_EQ(views.lineNumber(), lines.lineNumber());
        ASSERT_EQ(views.lastLineEndedWithLineFeed(), lines.lastLineEndedWithLineFeed());
    }
    EXPECT_FALSE(views.lastLineEndedWithLineFeed());
    EXPECT_FALSE(views.readLineView(view));
    EXPECT_EQ(views.bytesRead(), views.fileSize());
    std::remove(path.c_str());
}

TEST(TextFilesTest, MissingFileNamesTheFile) {
    try {
        TextLineReader reader("no/such/file.txt");
        FAIL() << "opened a missing file";
    } catch (const VarqError& error) {
        // The message must quote the path in single quotes.
        EXPECT_NE(std::string(error.what()).find("'no/such/file.txt'"), std::string::npos);
    }
}

// The sanitizers' runtimes reserve more address space than the limit below leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif
#else
// A compiler with neither the GCC macros nor __has_feature is treated as unsanitized.
constexpr bool kSanitizer = false;
#endif

// Reads a file whose second line is a gigabyte long (a sparse file) with a
// few hundred megabytes of memory to spare: the failure names the file and
// the line.
void readLineBeyondMemory(const std::string& path, bool asViews) {
    // The first field of /proc/self/statm is the process's total virtual size in pages.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    // The limit is the current virtual size plus 256 MiB. For example, 50,000 pages of 4,096 bytes
    // is about 195 MiB, so the cap is about 451 MiB, far short of the 1 GiB line.
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
    const rlimit addressSpace{limit, limit};
    // Exit code 2 marks a setup failure, distinct from 0 (the error was caught) and 1 (the file
    // was read without error). This keeps the test from passing when no limit is in force.
    if (pages == 0 || setrlimit(RLIMIT_AS, &addressSpace) != 0) {
        std::exit(2);
    }
    try {
        TextLineReader reader(path);
        std::string line;
        std::string_view view;
        while (asViews ? reader.readLineView(view) : reader.readLine(line)) {
        }
    } catch (const VarqError& error) {
        // EXPECT_EXIT matches its pattern against the child's stderr.
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(0);
    }
    std::exit(1);
}

TEST(TextFilesTest, RunningOutOfMemoryOnALongLineNamesTheFileAndLine) {
    if (kSanitizer) {
        GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
    }
    const std::string path = scratchPath("gigabyte_line");
    {
        OutputFile out(path);
        out.write("first line\n");
        out.close();
    }
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);
    for (const bool asViews : {false, true}) {
        // EXPECT_EXIT runs the call in a child process, so the address-space limit and the exit
        // never reach the test runner.
        EXPECT_EXIT(readLineBeyondMemory(path, asViews), ::testing::ExitedWithCode(0),
                    "out of memory reading '" + path + "': line 2 is longer than [0-9]+ bytes")
            << (asViews ? "views" : "lines");
    }
    std::remove(path.c_str());
}

// The write buffer comes with the first write, whichever kind: a file that
// begins with a single character, or is closed without a write, comes out
// as written (empty), and reads back so.
TEST(TextFilesTest, FirstWriteOfAnyKindAndNoWriteAtAll) {
    struct Case {
        const char* name;
        bool firstPut;
        std::string text;
    };
    const Case cases[] = {
        {"put_first", true, "x and the rest"},
        {"write_first", false, "the text\n"},
        {"nothing", false, ""},
    };
    for (const Case& c : cases) {
        const std::string path = scratchPath(c.name);
        {
            OutputFile out(path);
            if (c.firstPut) {
                out.put(c.text.front());
                out.write(std::string_view(c.text).substr(1));
            } else if (!c.text.empty()) {
                out.write(c.text);
            }
            out.close();
            // After close, size() counts the bytes written, which is 0 for the empty case.
            EXPECT_EQ(out.size(), c.text.size()) << c.name;
        }
        std::ifstream in(path, std::ios::binary);
        const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(back, c.text) << c.name;
        TextLineReader reader(path);
        std::string line;
        // An empty file yields no line at all, not one empty line.
        EXPECT_EQ(reader.readLine(line), !c.text.empty()) << c.name;
        std::remove(path.c_str());
    }
}

TEST(TextFilesTest, FullDeviceFailsOnWriteNotSilently) {
    for (const bool background : {false, true}) {
        // On Linux every write to /dev/full fails with "no space left on device". Across 64 blocks
        // of 64 KiB, either a write or close must throw.
        OutputFile out("/dev/full");
        if (background) {
            // With a background writer, the error must still reach this thread.
            out.writeInBackground();
        }
        const std::string block(1 << 16, 'y');
        EXPECT_THROW(
            {
                for (int i = 0; i < 64; ++i) {
                    out.write(block);
                }
                out.close();
            },
            VarqError)
            << background;
    }
}

// Many buffers' worth, in pieces of every size, with a flush in the middle:
// the thread that writes them keeps every byte, in order.
TEST(TextFilesTest, WritingInBackgroundKeepsEveryByteInOrder) {
    const std::string path = scratchPath("background");
    std::string expected;
    {
        OutputFile out(path);
        out.writeInBackground();
        // Pieces of 0 to 99,999 bytes, each followed by a line feed, are written until at least 5
        // MiB has gone out.
        for (int i = 0; expected.size() < (5u << 20); ++i) {
            const std::string piece(static_cast<size_t>((i * 7919) % 100000), static_cast<char>('a' + i % 26));
            out.write(piece);
            out.put('\n');
            expected += piece + '\n';
            if (i == 40) {
                // everything handed over is on disk once flush returns
                out.flush();
                // size() counts the bytes handed over, and file_size confirms they are on disk.
                EXPECT_EQ(out.size(), expected.size());
                EXPECT_EQ(std::filesystem::file_size(path), expected.size());
            }
        }
        EXPECT_EQ(out.size(), expected.size());
        out.close();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.size(), expected.size());
    // Comparing with EXPECT_TRUE keeps a failure from printing two 5 MiB strings.
    EXPECT_TRUE(written == expected);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace varq
