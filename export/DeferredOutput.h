#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace varq {

// The messages of a pass that runs beside others, kept until the run shows
// them, so that every pass's messages come out after those of the passes
// before it. What the pass writes to progress() and diagnostics() is replayed
// in the order it was written. A pass's messages are few (warnings are
// counted after the first few of a kind), so keeping them costs little.
class DeferredOutput {
public:
    DeferredOutput();
    DeferredOutput(const DeferredOutput&) = delete;
    DeferredOutput& operator=(const DeferredOutput&) = delete;

    std::ostream& progress() { return progress_; }
    std::ostream& diagnostics() { return diagnostics_; }

    // Writes everything kept to the two streams, in the order it was written,
    // and forgets it.
    void replay(std::ostream& progress, std::ostream& diagnostics);

private:
    struct Piece {
        bool diagnostic;
        std::string text;
    };
    // a stream buffer that appends what it is given to the shared list
    class Recorder : public std::streambuf {
    public:
        Recorder(std::vector<Piece>& pieces, bool diagnostic) : pieces_(pieces), diagnostic_(diagnostic) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        void append(const char* text, size_t count);
        std::vector<Piece>& pieces_;
        bool diagnostic_;
    };

    std::vector<Piece> pieces_;
    Recorder progressRecorder_;
    Recorder diagnosticsRecorder_;
    std::ostream progress_;
    std::ostream diagnostics_;
};

}  // namespace varq
