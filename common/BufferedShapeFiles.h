#pragma once

#include <shapefil.h>

namespace varq {

// Points shapelib's file operations in `hooks` at files of our own with a
// write-behind buffer. shapelib seeks before every record it writes, and the
// attribute table moves back over its end-of-file mark after each record; on a
// C stream every such seek and tell is a system call and empties the stream's
// buffer. Here a seek or tell only moves a position: writes gather in the
// buffer while they land within or right after what it holds, and go to the
// file in large pieces (at another place, before a read, on flush and close).
void useBufferedShapeFiles(SAHooks& hooks);

// The errno of the first write, flush or close that failed in the files it
// is bound to; 0 while none has.
struct WriteFailure {
    int error = 0;
};

// Binds the buffered files opened on this thread while it lasts to
// `failure`, which must outlive them: shapelib's file operations carry no
// word of the caller, so the files one call of the library opens are tied to
// the handle it makes this way. A file opened unbound reports its failures
// only through its operations' results.
class WriteFailureBinding {
public:
    explicit WriteFailureBinding(WriteFailure& failure);
    ~WriteFailureBinding();
    WriteFailureBinding(const WriteFailureBinding&) = delete;
    WriteFailureBinding& operator=(const WriteFailureBinding&) = delete;

private:
    WriteFailure* previous_;
};

}  // namespace varq
