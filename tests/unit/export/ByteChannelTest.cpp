#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ByteChannel.h"
#include "OutputFile.h"
#include "TextLineReader.h"

namespace varq {
namespace {

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file written on one thread is read line by line on another as it is
// written, lines crossing block boundaries included, and both sides see the
// same bytes, whether the file is written in place or by a thread of its own.
TEST(ByteChannelTest, ReaderOnAnotherThreadSeesTheFileAsWritten) {
    for (const bool background : {false, true}) {
        const std::string path = "byte_channel_test_copy";
        ByteChannel channel(2);
        std::vector<std::string> received;
        std::thread reader([&] {
            TextLineReader lines("copy", channel);
            std::string line;
            while (lines.readLine(line)) {
                received.push_back(line);
            }
        });
        std::vector<std::string> written;
        {
            OutputFile out(path);
            out.copyTo(&channel);
            if (background) {
                out.writeInBackground();
            }
            for (int k = 0; k < 20000; ++k) {
                written.push_back(std::string(static_cast<size_t>(k % 997), static_cast<char>('a' + k % 26)));
                out.write(written.back());
                out.put('\n');
            }
            written.push_back(std::string(3 << 20, 'z'));  // longer than a block
            out.write(written.back());
            out.close();
            // every byte is on disk once close returns
            EXPECT_EQ(readWholeFile(path).size(), out.size()) << background;
        }
        channel.finish();
        reader.join();
        EXPECT_EQ(received, written) << background;
        std::string expected;
        for (const std::string& line : written) {
            expected += line + "\n";
        }
        expected.pop_back();  // the last line has no line end
        EXPECT_EQ(readWholeFile(path), expected) << background;
        std::remove(path.c_str());
    }
}

// A sender that gives up ends the receiver with ChannelCancelled; a receiver
// that stops listening lets the sender go on without waiting.
TEST(ByteChannelTest, CancelAndStopReceivingNeverLeaveTheOtherSideWaiting) {
    ByteChannel cancelled(1);
    std::atomic<bool> threw{false};
    std::thread receiver([&] {
        ByteBlock block;
        try {
            while (cancelled.receive(block)) {
            }
        } catch (const ChannelCancelled&) {
            threw = true;
        }
    });
    cancelled.send("abc", 3);
    cancelled.cancel();
    receiver.join();
    EXPECT_TRUE(threw);

    ByteChannel stopped(1);
    stopped.stopReceiving();
    for (int k = 0; k < 100; ++k) {
        stopped.send("abc", 3);  // would wait forever on a full queue
    }
    stopped.finish();
    ByteBlock block;
    EXPECT_FALSE(stopped.receive(block));
}

}  // namespace
}  // namespace varq
