#include "ExportPipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockQueue.h"
#include "ByteChannel.h"

namespace varq {
namespace {

// A stream whose text can be waited for from another thread.
class WatchedStream {
public:
    WatchedStream() : stream_(&buffer_) {}
    std::ostream& stream() { return stream_; }
    // Waits (at most a long while, against a hang) until the text holds `part`.
    bool waitFor(const std::string& part) {
        std::unique_lock<std::mutex> lock(buffer_.mutex);
        return buffer_.changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return buffer_.text.find(part) != std::string::npos; });
    }
    std::string text() {
        std::lock_guard<std::mutex> lock(buffer_.mutex);
        return buffer_.text;
    }

private:
    struct Buffer : std::streambuf {
        std::mutex mutex;
        std::condition_variable changed;
        std::string text;
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            {
                std::lock_guard<std::mutex> lock(mutex);
                text.append(s, static_cast<size_t>(n));
            }
            changed.notify_all();
            return n;
        }
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                const char character = traits_type::to_char_type(c);
                xsputn(&character, 1);
            }
            return traits_type::not_eof(c);
        }
    };
    Buffer buffer_;
    std::ostream stream_;
};

// A pass's messages reach the run's streams when it ends, while the passes
// after it still run.
TEST(ExportPipelineTest, ShowsEachPassMessagesWhenItEnds) {
    ExportPipeline pipeline;
    WatchedStream progress;
    std::ostringstream diagnostics;
    auto& link = pipeline.addLink<ByteChannel>(1);
    ExportPipeline::Pass& first = pipeline.addPass(nullptr, &link);
    ExportPipeline::Pass& second = pipeline.addPass(&link, nullptr);
    first.work = [&] {
        link.queue.send("a", 1);
        first.progress() << "first pass done" << std::endl;
    };
    bool sawFirst = false;
    second.work = [&] {
        ByteBlock block;
        while (link.queue.receive(block)) {
        }
        sawFirst = progress.waitFor("first pass done");
        second.progress() << "second pass done" << std::endl;
    };
    pipeline.run(progress.stream(), diagnostics);
    EXPECT_TRUE(sawFirst);
    EXPECT_EQ(progress.text(), "first pass done\nsecond pass done\n");
}

// Three passes A -> B -> C over byte channels that hold one block, so a
// sender waits for its receiver: how one pass's end reaches the others.
struct ChainCase {
    const char* name;
    int failing;        // the pass that throws (0, 1, 2), -1 for none
    int failsAfter;     // blocks it handles first
    int receiverStops;  // blocks C takes before it ends well, -1 for all
    const char* shown;  // the progress shown
    const char* failure;
};

class ExportPipelineChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ExportPipelineChainTest, PassesTheEndOfAPassOn) {
    const ChainCase& c = GetParam();
    ExportPipeline pipeline;
    std::ostringstream progress;
    std::ostringstream diagnostics;
    auto& ab = pipeline.addLink<ByteChannel>(1);
    auto& bc = pipeline.addLink<ByteChannel>(1);
    ExportPipeline::Pass& a = pipeline.addPass(nullptr, &ab);
    ExportPipeline::Pass& b = pipeline.addPass(&ab, &bc);
    ExportPipeline::Pass& cPass = pipeline.addPass(&bc, nullptr);
    const int kBlocks = 50;
    auto failHere = [&](int pass, int handled) {
        if (c.failing == pass && handled == c.failsAfter) {
            throw std::runtime_error("pass " + std::to_string(pass) + " failed");
        }
    };
    a.work = [&] {
        for (int k = 0; k < kBlocks; ++k) {
            failHere(0, k);
            ab.queue.send("x", 1);
        }
        a.progress() << "A ";
    };
    b.work = [&] {
        ByteBlock block;
        int handled = 0;
        while (ab.queue.receive(block)) {
            failHere(1, handled++);
            bc.queue.send(block.data(), block.size());
        }
        b.progress() << "B ";
    };
    cPass.work = [&] {
        ByteBlock block;
        int handled = 0;
        while (handled != c.receiverStops && bc.queue.receive(block)) {
            failHere(2, handled++);
        }
        cPass.diagnostics() << "C ";
    };
    std::string failure;
    try {
        pipeline.run(progress, diagnostics);
    } catch (const std::runtime_error& error) {
        failure = error.what();
    }
    EXPECT_EQ(progress.str() + diagnostics.str(), c.shown);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(pipeline.stopping(), c.failing >= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportPipelineChainTest,
    ::testing::Values(ChainCase{"AllEndWell", -1, 0, -1, "A B C ", ""},
                      // the passes after a failed one are cancelled and not shown
                      ChainCase{"FirstFails", 0, 10, -1, "", "pass 0 failed"},
                      ChainCase{"MiddleFails", 1, 10, -1, "A ", "pass 1 failed"},
                      // the passes before a failed one run to their end, their sends dropped
                      ChainCase{"LastFails", 2, 3, -1, "A B ", "pass 2 failed"},
                      ChainCase{"LastFailsAtOnce", 2, 0, -1, "A B ", "pass 2 failed"},
                      // a pass that needs no more of its input ends well, its senders not held up
                      ChainCase{"LastStopsEarly", -1, 0, 2, "A B C ", ""}),
    [](const ::testing::TestParamInfo<ChainCase>& param) { return std::string(param.param.name); });

// Of two failures, that of the earlier pass is the one reported, whichever
// came first in time.
TEST(ExportPipelineTest, ReportsTheFailureOfTheEarliestPass) {
    ExportPipeline pipeline;
    std::ostringstream progress;
    std::ostringstream diagnostics;
    auto& link = pipeline.addLink<ByteChannel>(1);
    ExportPipeline::Pass& first = pipeline.addPass(nullptr, &link);
    ExportPipeline::Pass& second = pipeline.addPass(&link, nullptr);
    std::mutex mutex;
    std::condition_variable changed;
    bool secondFailed = false;
    first.work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return secondFailed; });
        first.progress() << "first ";
        throw std::runtime_error("first failed");
    };
    second.work = [&] {
        second.progress() << "second ";
        {
            std::lock_guard<std::mutex> lock(mutex);
            secondFailed = true;
        }
        changed.notify_all();
        throw std::runtime_error("second failed");
    };
    try {
        pipeline.run(progress, diagnostics);
        FAIL() << "the run did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first failed");
    }
    EXPECT_EQ(progress.str(), "first ");
}

}  // namespace
}  // namespace varq
