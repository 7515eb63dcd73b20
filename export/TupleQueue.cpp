#include "TupleQueue.h"

#include <utility>

namespace varq {

namespace {
constexpr size_t kBatchSize = 1024;
constexpr size_t kWaitingBatches = 16;
}  // namespace

TupleQueue::TupleQueue() : batches_(kWaitingBatches) {}

void TupleQueue::push(Tuple& tuple) {
    if (filling_.size() < kBatchSize) {
        filling_.resize(kBatchSize);
    }
    std::swap(filling_[filled_++], tuple);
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
        batches_.send(std::move(filling_));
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
    std::swap(tuple, reading_[position_++]);
    return true;
}

}  // namespace varq
