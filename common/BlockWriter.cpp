/*
 * Writes blocks on a thread of its own. send moves a block into a two-slot queue and hands back
 * spare storage, run fwrites each block in order, and finish marks the end and joins the thread.
 */
#include "BlockWriter.h"

#include <cerrno>
#include <utility>

namespace varq {

BlockWriter::BlockWriter(std::FILE* file) : file_(file), blocks_(2) { thread_ = std::thread([this] { run(); }); }

BlockWriter::~BlockWriter() { finish(); }

void BlockWriter::run() {
    ByteBlock block;
    while (blocks_.receive(block)) {
        errno = 0;
        if (std::fwrite(block.data(), 1, block.size(), file_) != block.size()) {
            // (a short write without a reason is a full disk)
            error_ = errno != 0 ? errno : ENOSPC;
            // This lets a sender waiting in send go on, and drops the blocks still queued.
            blocks_.stopReceiving();
            return;
        }
    }
}

int BlockWriter::send(ByteBlock& block) {
    if (error_ == 0 && !block.empty()) {
        blocks_.send(std::move(block));
        block = blocks_.takeSpare();
    }
    return error_;
}

int BlockWriter::finish() {
    if (thread_.joinable()) {
        blocks_.finish();
        thread_.join();
    }
    return error_;
}

}  // namespace varq
