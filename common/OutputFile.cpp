#include "OutputFile.h"

#include <cerrno>
#include <system_error>

#include "BlockWriter.h"
#include "FileRewrite.h"
#include "VarqError.h"

namespace varq {

namespace {
constexpr size_t kWriteBufferSize = 1 << 20;
}

OutputFile::OutputFile(std::string path, OldFile old) : path_(std::move(path)) {
    file_ = old == OldFile::ReplacedWhenLarge ? openForRewrite(path_) : std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
        throw VarqError(describeFileError("cannot create", path_, errno));
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // the buffer comes with the first write: a file made on one thread and
    // written on another touches its memory there
}

OutputFile::~OutputFile() {
    // the writer's thread ends before its file is closed
    writer_.reset();
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void OutputFile::fail(const char* action, int error) {
    writer_.reset();
    std::FILE* file = file_;
    file_ = nullptr;
    used_ = 0;
    if (file != nullptr) {
        std::fclose(file);
    }
    throw VarqError(describeFileError(action, path_, error));
}

void OutputFile::drain() {
    if (file_ == nullptr) {
        throw VarqError(describeFileError("cannot write to closed file", path_, 0));
    }
    if (used_ == 0 || drainToWriter()) {
        return;
    }
    errno = 0;
    const size_t done = std::fwrite(buffer_.data(), 1, used_, file_);
    if (done != used_) {
        fail("cannot write", errno != 0 ? errno : ENOSPC);
    }
    written_ += used_;
    if (copy_ != nullptr) {
        buffer_.resize(used_);
        copy_->sendBlock(buffer_);
        // a spare block is most often a full one again: no bytes to clear
        buffer_.resize(kWriteBufferSize);
    }
    used_ = 0;
}

// The buffer to the writer's thread, which is started at the first drain;
// false when the file is written in place. With a sink, the writer takes a
// copy of the bytes and the buffer itself travels to the sink.
bool OutputFile::drainToWriter() {
    if (!background_) {
        return false;
    }
    if (writer_ == nullptr) {
        try {
            writer_ = std::make_unique<BlockWriter>(file_);
        } catch (const std::system_error&) {
            background_ = false;  // (no thread to be had: written in place)
            return false;
        }
    }
    int error = 0;
    if (copy_ != nullptr) {
        writerCopy_.assign(buffer_.data(), buffer_.data() + used_);
        error = writer_->send(writerCopy_);
    } else {
        buffer_.resize(used_);
        error = writer_->send(buffer_);
    }
    written_ += used_;
    if (error != 0) {
        fail("cannot write", error);
    }
    if (copy_ != nullptr) {
        buffer_.resize(used_);
        copy_->sendBlock(buffer_);
    }
    buffer_.resize(kWriteBufferSize);
    used_ = 0;
    return true;
}

// Waits until the writer's thread has written everything handed to it.
void OutputFile::finishWriter() {
    if (writer_ == nullptr) {
        return;
    }
    const int error = writer_->finish();
    writer_.reset();
    if (error != 0) {
        fail("cannot write", error);
    }
}

void OutputFile::makeRoom() {
    if (capacity_ == 0) {
        buffer_.resize(kWriteBufferSize);
        capacity_ = kWriteBufferSize;
        return;
    }
    drain();
}

void OutputFile::writeSlow(std::string_view text) {
    while (!text.empty()) {
        if (used_ == capacity_) {
            makeRoom();
        }
        const size_t part = std::min(text.size(), capacity_ - used_);
        text.copy(buffer_.data() + used_, part);
        used_ += part;
        text.remove_prefix(part);
    }
}

void OutputFile::flush() {
    drain();
    finishWriter();
    if (std::fflush(file_) != 0) {
        fail("cannot write", errno);
    }
}

void OutputFile::close() {
    if (file_ == nullptr) {
        return;
    }
    flush();
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        throw VarqError(describeFileError("cannot write", path_, errno));
    }
}

}  // namespace varq
