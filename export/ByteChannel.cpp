/*
 * Queues blocks for the receiver; send copies its bytes into a fresh block first.
 */
#include "ByteChannel.h"

#include <utility>

namespace varq {

void ByteChannel::send(const char* data, size_t size) {
    ByteBlock block(data, data + size);
    sendBlock(block);
}

void ByteChannel::sendBlock(ByteBlock& block) {
    // An empty block is never queued and, like one sent after the receiver stopped, is left as it
    // was.
    if (block.empty() || !blocks_.receiving()) {
        return;
    }
    blocks_.send(std::move(block));
    block = blocks_.takeSpare();
}

}  // namespace varq
