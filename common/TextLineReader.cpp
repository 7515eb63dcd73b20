/*
 * Reads text lines from a buffered file or from blocks a BlockSource delivers, through one buffer
 * with a read position and a fill mark. refill adds the bytes it leaves behind to the consumed
 * total and brings in the next bytes. gatherLine copies a line's pieces across refills into a
 * string or growing array. readLineView and takeBufferedLines instead hand out views into the
 * buffer itself, which stay valid only until the next refill replaces its bytes.
 */
#include "TextLineReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "VarqError.h"

namespace varq {

namespace {
// Files of this size or larger read 1 MiB at a time; smaller regular files get a smaller buffer.
constexpr size_t kReadBufferSize = 1 << 20;
}

TextLineReader::TextLineReader(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) {
        throw VarqError(describeFileError("cannot open", path_, errno));
    }
    // a small file gets a buffer of its size and one byte (the read that finds its end)
    struct stat status {};
    size_t size = kReadBufferSize;
    // Only a regular file whose fstat succeeds gets a smaller buffer; a pipe keeps 1 MiB. A
    // 100-byte file gets 101 bytes, so the first fread returns 100 and marks the end at once.
    if (::fstat(::fileno(file_), &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
        static_cast<unsigned long long>(status.st_size) < kReadBufferSize) {
        size = static_cast<size_t>(status.st_size) + 1;
    }
    // the buffer comes with the first read: a file opened on one thread and
    // read on another touches its memory there
    bufferSize_ = size;
}

TextLineReader::TextLineReader(std::string name, BlockSource& source)
    : path_(std::move(name)), source_(&source) {}

TextLineReader::~TextLineReader() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool TextLineReader::refill() {
    // Once the end is seen, no further fread or receive is tried.
    if (endOfFile_) {
        return false;
    }
    // Counted before position_ resets, so bytesRead() stays consumedBefore_ plus position_ across
    // refills.
    consumedBefore_ += filled_;
    position_ = 0;
    if (source_ != nullptr) {
        // A block source's end is known only when receive returns false; every block received
        // counts whole as filled.
        endOfFile_ = !source_->receive(buffer_);
        filled_ = endOfFile_ ? 0 : buffer_.size();
        return filled_ > 0;
    }
    if (buffer_.empty()) {
        buffer_.resize(bufferSize_);
    }
    filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    // A short read means either the end or an error; ferror tells them apart, and errno is read
    // only for the error message.
    if (filled_ < buffer_.size()) {
        if (std::ferror(file_)) {
            throw VarqError(describeFileError("cannot read", path_, errno));
        }
        endOfFile_ = true;
    }
    return filled_ > 0;
}

// The line grows piece by piece: when no memory is left for it, the failure
// names the file and the line.
template <typename Line>
void TextLineReader::appendToLine(Line& line, const char* start, size_t length) const {
    try {
        line.append(start, length);
    } catch (const std::bad_alloc&) {
        // line.size() is what was gathered before the failed append, so the message gives a lower
        // bound on the line's length.
        throw VarqError("out of memory reading '" + path_ + "': line " + std::to_string(lineNumber_ + 1) +
                        " is longer than " + std::to_string(line.size()) + " bytes");
    }
}

template <typename Line>
bool TextLineReader::gatherLine(Line& line) {
    line.clear();
    bool gotAnything = false;
    for (;;) {
        // gotAnything separates a last line without a line feed, which is still returned, from the
        // end of input, which returns false.
        if (position_ == filled_ && !refill()) {
            break;
        }
        gotAnything = true;
        const char* start = buffer_.data() + position_;
        const size_t available = filled_ - position_;
        const void* found = std::memchr(start, '\n', available);
        if (found != nullptr) {
            const size_t length = static_cast<const char*>(found) - start;
            appendToLine(line, start, length);
            position_ += length + 1;
            // Only a carriage return just before the line feed is dropped; one at the end of a
            // last line without a line feed stays.
            if (line.size() > 0 && line[line.size() - 1] == '\r') {
                line.pop_back();
            }
            ++lineNumber_;
            lastEndedWithLineFeed_ = true;
            return true;
        }
        appendToLine(line, start, available);
        position_ = filled_;
    }
    if (!gotAnything) {
        return false;
    }
    ++lineNumber_;
    lastEndedWithLineFeed_ = false;
    return true;
}

bool TextLineReader::readLine(std::string& line) { return gatherLine(line); }

bool TextLineReader::readLineView(std::string_view& line) {
    // When the whole line lies in the buffer, the view points into it and nothing is copied;
    // otherwise gatherLine joins the pieces in viewLine_ and also tells the end.
    if (position_ < filled_) {
        const char* start = buffer_.data() + position_;
        const void* found = std::memchr(start, '\n', filled_ - position_);
        if (found != nullptr) {
            takeLine(line, start, static_cast<size_t>(static_cast<const char*>(found) - start));
            return true;
        }
    }
    if (!gatherLine(viewLine_)) {
        return false;
    }
    line = std::string_view(viewLine_.data(), viewLine_.size());
    return true;
}

std::string_view TextLineReader::takeBufferedLines() {
    if (position_ == filled_ && !refill()) {
        return {};
    }
    const char* start = buffer_.data() + position_;
    // The view ends at the last line feed: with "a\nb\nc" left it is "a\nb\n", position_ stops
    // before "c", and lineNumber_ does not move.
    const void* lastLineFeed = ::memrchr(start, '\n', filled_ - position_);
    if (lastLineFeed == nullptr) {
        return {};
    }
    const size_t length = static_cast<size_t>(static_cast<const char*>(lastLineFeed) - start) + 1;
    position_ += length;
    lastEndedWithLineFeed_ = true;
    return std::string_view(start, length);
}

unsigned long long TextLineReader::fileSize() const {
    struct stat status {};
    // Also 0 for a reader fed by a block source, which has no file.
    if (file_ == nullptr || ::fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return static_cast<unsigned long long>(status.st_size);
}

bool fileIsReadable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace varq
