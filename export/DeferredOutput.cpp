/*
 * Records what is written to two output streams into one shared list of pieces, each marked
 * progress or diagnostic, and writes them out later. Both recorders append to that list; writes to
 * the same stream in a row extend one piece, and replay sends every piece to its stream in order
 * and then empties the list.
 */
#include "DeferredOutput.h"

namespace varq {

// pieces_ and the recorders are declared before the streams, so each buffer exists by the time its
// stream is given it.
DeferredOutput::DeferredOutput()
    : progressRecorder_(pieces_, false), diagnosticsRecorder_(pieces_, true), progress_(&progressRecorder_),
      diagnostics_(&diagnosticsRecorder_) {}

void DeferredOutput::Recorder::append(const char* text, size_t count) {
    // A new piece starts only when the stream changes: progress "a", progress "b", then diagnostic
    // "c" make two pieces, "ab" and "c".
    if (pieces_.empty() || pieces_.back().diagnostic != diagnostic_) {
        pieces_.push_back(Piece{diagnostic_, std::string()});
    }
    pieces_.back().text.append(text, count);
}

DeferredOutput::Recorder::int_type DeferredOutput::Recorder::overflow(int_type c) {
    // eof is no character, so nothing is recorded; not_eof reports success either way.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char character = traits_type::to_char_type(c);
        append(&character, 1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DeferredOutput::Recorder::xsputn(const char* text, std::streamsize count) {
    if (count > 0) {
        append(text, static_cast<size_t>(count));
    }
    return count;
}

void DeferredOutput::replay(std::ostream& progress, std::ostream& diagnostics) {
    for (const Piece& piece : pieces_) {
        std::ostream& stream = piece.diagnostic ? diagnostics : progress;
        // Each piece is flushed so that neither stream's buffered text falls behind pieces written
        // to the other one.
        stream << piece.text << std::flush;
    }
    pieces_.clear();
}

}  // namespace varq
