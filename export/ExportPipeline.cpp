#include "ExportPipeline.h"

#include <ostream>

#include "BlockQueue.h"
#include "PassThread.h"

namespace varq {

ExportPipeline::~ExportPipeline() = default;

ExportPipeline::Pass& ExportPipeline::addPass(PassLink* input, PassLink* output) {
    passes_.push_back(std::make_unique<Pass>());
    Pass& pass = *passes_.back();
    pass.input_ = input;
    pass.output_ = output;
    return pass;
}

// The pass's work, then its end passed on to its links.
void ExportPipeline::runPass(Pass& pass) {
    bool endedWell = false;
    try {
        pass.work();
        endedWell = true;
    } catch (const ChannelCancelled&) {
        // the pass before it stopped: its failure, if any, is the one reported
    } catch (...) {
        pass.failure_ = std::current_exception();
        stopping_ = true;
    }
    if (pass.output_ != nullptr) {
        if (endedWell) {
            pass.output_->finish();
        } else {
            pass.output_->cancel();
        }
    }
    if (pass.input_ != nullptr) {
        pass.input_->stopReceiving();
    }
}

void ExportPipeline::run(std::ostream& progress, std::ostream& diagnostics) {
    std::vector<PassThread> threads(passes_.size());
    for (size_t k = 0; k < passes_.size(); ++k) {
        Pass& pass = *passes_[k];
        try {
            threads[k].start([this, &pass] { runPass(pass); });
        } catch (...) {
            // a pass that cannot start (no thread to be had) fails as if it
            // failed at once, so no pass waits for it
            pass.work = [failure = std::current_exception()] { std::rethrow_exception(failure); };
            runPass(pass);
        }
    }
    std::exception_ptr failure;
    for (size_t k = 0; k < passes_.size(); ++k) {
        threads[k].join();
        if (failure) {
            continue;
        }
        Pass& pass = *passes_[k];
        pass.messages_.replay(progress, diagnostics);
        failure = pass.failure_;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace varq
