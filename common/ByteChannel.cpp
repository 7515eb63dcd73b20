#include "ByteChannel.h"

#include <utility>

namespace varq {

void ByteChannel::send(const char* data, size_t size) {
    if (size == 0 || !blocks_.receiving()) {
        return;
    }
    // the copy is made outside the queue's lock, so the receiver is not held up by it
    std::vector<char> block = blocks_.takeSpare();
    block.assign(data, data + size);
    blocks_.send(std::move(block));
}

void ByteChannel::sendBlock(std::vector<char>& block) {
    if (block.empty() || !blocks_.receiving()) {
        return;
    }
    blocks_.send(std::move(block));
    block = blocks_.takeSpare();
}

}  // namespace varq
