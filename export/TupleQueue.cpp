#include "TupleQueue.h"

#include <utility>

namespace varq {

namespace {
constexpr size_t kBatchSize = 1024;
// each tuple holds its prepared triangle, about 600 bytes with its half-planes:
// every batch that waits is storage the run touches and keeps
constexpr size_t kWaitingBatches = 4;
}  // namespace

TupleQueue::TupleQueue() : batches_(kWaitingBatches) {}

void TupleQueue::push(Tuple& tuple) {
    if (filling_.size() < kBatchSize) {
        filling_.resize(kBatchSize);
    }
    swap(filling_[filled_++], tuple);
    if (filled_ == kBatchSize) {
        handOver();
    }
}

// queues the batch being filled and takes a spare one, its tuples' storage
// with it, to fill next
void TupleQueue::handOver() {
    filling_.resize(filled_);
    filled_ = 0;
    if (!filling_.empty()) {
        receiverBehind_ = batches_.send(std::move(filling_)) > 0;
    }
    filling_ = batches_.takeSpare();
}

void TupleQueue::finish() {
    handOver();
    batches_.finish();
}

bool TupleQueue::next(Tuple& tuple) {
    while (position_ == reading_.size()) {
        position_ = 0;
        if (!batches_.receive(reading_)) {
            reading_.clear();
            return false;
        }
    }
    swap(tuple, reading_[position_++]);
    return true;
}

}  // namespace varq
