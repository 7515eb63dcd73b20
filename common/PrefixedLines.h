#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace varq {

// A stream of messages that puts the program's name in front of every line
// it passes on ("varqexport: warning: ..."), once: a line that already begins
// with the prefix is passed on as it is. Lines go out whole, as they end; an
// unfinished last line goes out when the stream is destroyed.
class PrefixedLines {
public:
    PrefixedLines(std::ostream& out, std::string prefix);
    ~PrefixedLines();
    PrefixedLines(const PrefixedLines&) = delete;
    PrefixedLines& operator=(const PrefixedLines&) = delete;

    std::ostream& stream() { return stream_; }

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(std::ostream& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}
        // passes on the line held, if any
        void passOn();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        std::ostream& out_;
        std::string prefix_;
        std::string line_;  // the line being written, up to its line feed
    };

    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace varq
