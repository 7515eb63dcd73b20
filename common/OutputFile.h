#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBlock.h"

namespace varq {

class BlockWriter;

// Where a file's bytes also go, block by block, as they are written.
class BlockSink {
public:
    virtual ~BlockSink() = default;
    // Takes the bytes of `block`; `block` gets storage back in their place
    // (its size and contents mean nothing), or is left as it was.
    virtual void sendBlock(ByteBlock& block) = 0;
};

// What an OutputFile does with a file already at its path.
enum class OldFile {
    EmptiedInPlace,     // as fopen(path, "wb") does
    ReplacedWhenLarge,  // a working file every run rewrites: see openForRewrite
};

// A text file written through a large buffer. The file is created or emptied
// (or replaced) when the object is made; every write, flush and close is
// checked, and a failure (a full disk, say) throws VarqError naming the file.
// Call close() to finish a file: the destructor closes silently.
class OutputFile {
public:
    explicit OutputFile(std::string path, OldFile old = OldFile::EmptiedInPlace);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view text) {
        if (text.size() <= capacity_ - used_) {
            text.copy(buffer_.data() + used_, text.size());
            used_ += text.size();
        } else {
            writeSlow(text);
        }
    }
    // Writes `text` and empties it once it holds kHandOverSize bytes or more:
    // a caller that builds a long line, or many lines, in a string keeps that
    // string small (and its memory warm) whatever the size of its output.
    static constexpr size_t kHandOverSize = 1 << 16;
    void handOverWhenLarge(std::string& text) {
        if (text.size() >= kHandOverSize) {
            write(text);
            text.clear();
        }
    }
    void put(char c) {
        if (used_ == capacity_) {
            makeRoom();
        }
        buffer_[used_++] = c;
    }
    // Hands everything written so far to the operating system.
    void flush();
    // Flushes and closes; throws on failure. Calling it twice does nothing more.
    void close();

    // Sends every byte also to `sink`, as it is handed to the operating
    // system (the sink sees the file's bytes in order). The write buffer
    // itself travels, so nothing is copied for the sink.
    void copyTo(BlockSink* sink) { copy_ = sink; }

    // Hands every full buffer to a thread of its own (BlockWriter), which
    // writes it while the caller fills the next one: for large files, whose
    // writing takes the operating system a good part of a run. A failed write
    // is reported by the write, flush or close that comes after it. Where no
    // thread can be started, the file is written in place as before. With a
    // sink (copyTo), the writer's thread writes a copy of each buffer and the
    // buffer travels to the sink: the sink may see bytes before they are on
    // disk, and all of them are there once flush or close returns.
    void writeInBackground() { background_ = true; }

    const std::string& path() const { return path_; }
    // Bytes written so far.
    unsigned long long size() const { return written_ + used_; }

private:
    void writeSlow(std::string_view text);
    // The buffer at its first write, else drained.
    void makeRoom();
    void drain();
    bool drainToWriter();
    void finishWriter();
    [[noreturn]] void fail(const char* action, int error);

    std::string path_;
    std::FILE* file_ = nullptr;
    BlockSink* copy_ = nullptr;
    bool background_ = false;
    std::unique_ptr<BlockWriter> writer_;
    ByteBlock buffer_;
    ByteBlock writerCopy_;  // (background writing beside a sink) the bytes for the writer
    size_t capacity_ = 0;
    size_t used_ = 0;
    unsigned long long written_ = 0;
};

}  // namespace varq
