/*
 * Holds text written to the stream until a line feed ends a line, then writes that line to the
 * wrapped stream, prefixed unless it already begins with the prefix; the destructor passes on any
 * unfinished line.
 */
#include "PrefixedLines.h"

namespace varq {

PrefixedLines::PrefixedLines(std::ostream& out, std::string prefix)
    : buffer_(out, std::move(prefix)), stream_(&buffer_) {}

PrefixedLines::~PrefixedLines() { buffer_.passOn(); }

void PrefixedLines::Buffer::passOn() {
    if (line_.empty()) {
        return;
    }
    // Only a line that already starts with the prefix goes out bare, so a message carrying the
    // program's name gets it once.
    if (line_.compare(0, prefix_.size(), prefix_) != 0) {
        out_ << prefix_;
    }
    out_ << line_;
    line_.clear();
}

PrefixedLines::Buffer::int_type PrefixedLines::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char text = traits_type::to_char_type(c);
    xsputn(&text, 1);
    return c;
}

std::streamsize PrefixedLines::Buffer::xsputn(const char* text, std::streamsize count) {
    const char* const end = text + count;
    while (text != end) {
        // Each line feed passes on the line up to and including it; text after the last one waits
        // in line_.
        const char* lineFeed = std::char_traits<char>::find(text, static_cast<size_t>(end - text), '\n');
        if (lineFeed == nullptr) {
            line_.append(text, end);
            break;
        }
        line_.append(text, lineFeed + 1);
        passOn();
        text = lineFeed + 1;
    }
    return count;
}

int PrefixedLines::Buffer::sync() {
    // a line is passed on whole: only the stream it goes to is flushed here
    out_.flush();
    return out_ ? 0 : -1;
}

}  // namespace varq
