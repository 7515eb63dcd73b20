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
// Every failed write, flush or close calls `noteFailure` with its errno.
void useBufferedShapeFiles(SAHooks& hooks, void (*noteFailure)(int error));

}  // namespace varq
