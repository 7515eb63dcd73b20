#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBlock.h"
#include "GrowingArray.h"

namespace varq {

// The bytes of a file in blocks, in order, as another thread writes it.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Swaps the next block into `block` (whose old storage may be kept for
    // reuse); false at the end.
    virtual bool receive(ByteBlock& block) = 0;
};

// Reads a text file line by line, lines of any length. A line ends at a line
// feed; a carriage return just before the line feed belongs to the line end.
// The last line of a file need not end with a line feed. Every read is
// checked: a failure throws VarqError naming the file.
class TextLineReader {
public:
    // Opens the file; throws VarqError ("cannot open 'path': ...") on failure.
    explicit TextLineReader(std::string path);
    // Reads the bytes another thread sends through `source`, as if they were
    // the file `name` (which names it in messages).
    TextLineReader(std::string name, BlockSource& source);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Reads the next line into `line` (without its line end); false at the end
    // of the file. A line too long for the memory left throws VarqError naming
    // the file and the line.
    bool readLine(std::string& line);
    // The same, as a view into the reader's buffer (no copy when the line lies
    // whole in it); the view holds until the next read.
    bool readLineView(std::string_view& line);

    // The whole lines (each with its line feed) that lie in the read buffer
    // from the current place on, taken as read in one view, which holds until
    // the next read; the buffer is refilled first when it is used up. Empty
    // when no whole line lies there: readLine or readLineView reads on (a line
    // across two reads of the buffer, the last line without a line feed) or
    // tells the end of the file. The caller counts the lines taken so:
    // lineNumber() does not.
    std::string_view takeBufferedLines();

    // Number of the line last read, from 1; 0 before the first read.
    long long lineNumber() const { return lineNumber_; }
    // Whether the line last read was ended by a line feed (not by the end of the file).
    bool lastLineEndedWithLineFeed() const { return lastEndedWithLineFeed_; }
    const std::string& path() const { return path_; }
    // Bytes taken from the file so far, line ends included, and the file's size
    // (0 when it is not known: a block source, or not a regular file).
    unsigned long long bytesRead() const { return consumedBefore_ + position_; }
    unsigned long long fileSize() const;

private:
    bool refill();
    template <typename Line>
    void appendToLine(Line& line, const char* start, size_t length) const;
    template <typename Line>
    bool gatherLine(Line& line);
    void takeLine(std::string_view& line, const char* start, size_t length) {
        line = std::string_view(start, length);
        position_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') {
            line.remove_suffix(1);
        }
        ++lineNumber_;
        lastEndedWithLineFeed_ = true;
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    BlockSource* source_ = nullptr;
    ByteBlock buffer_;
    size_t bufferSize_ = 0;  // (files) the buffer's size, once it is made
    size_t position_ = 0;
    size_t filled_ = 0;
    unsigned long long consumedBefore_ = 0;  // bytes of the buffers before this one
    bool endOfFile_ = false;
    long long lineNumber_ = 0;
    bool lastEndedWithLineFeed_ = false;
    // readLineView's line when it spans two buffers: a line of many
    // megabytes (one object of a million vertices) grows without copies
    GrowingArray<char> viewLine_;
};

// True when the file can be opened for reading.
bool fileIsReadable(const std::string& path);

}  // namespace varq
