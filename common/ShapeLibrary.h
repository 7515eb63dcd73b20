#pragma once

#include <shapefil.h>

#include <memory>
#include <string>
#include <utility>

#include "BufferedShapeFiles.h"

namespace varq {

// An open file of shapelib's: a .shp with its .shx (ShapeHandle) or a .dbf
// (TableHandle), closed when the handle goes. A handle opened with buffered
// files also keeps the errno of the first write, flush or close of its files
// that failed: shapelib's own calls do not all report one.
template <typename Info, void (*Close)(Info*)>
class LibraryHandle {
public:
    LibraryHandle() = default;
    LibraryHandle(Info* info, std::unique_ptr<WriteFailure> failure) : info_(info), failure_(std::move(failure)) {}
    ~LibraryHandle() { close(); }
    LibraryHandle(LibraryHandle&& other) noexcept
        : info_(std::exchange(other.info_, nullptr)), failure_(std::move(other.failure_)) {}
    LibraryHandle& operator=(LibraryHandle&& other) noexcept {
        if (this != &other) {
            close();
            info_ = std::exchange(other.info_, nullptr);
            failure_ = std::move(other.failure_);
        }
        return *this;
    }
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;

    Info* get() const { return info_; }
    Info* operator->() const { return info_; }
    explicit operator bool() const { return info_ != nullptr; }

    // Closes the files, writing what shapelib still holds; the errno of the
    // first failed write, flush or close of the handle's files, 0 when none
    // failed. Closing a closed handle changes nothing.
    int close() {
        if (info_ != nullptr) {
            Close(std::exchange(info_, nullptr));
        }
        return writeError();
    }
    // The same, so far, without closing.
    int writeError() const { return failure_ ? failure_->error : 0; }

private:
    Info* info_ = nullptr;
    std::unique_ptr<WriteFailure> failure_;  // where the files report, as long as they are open
};

using ShapeHandle = LibraryHandle<SHPInfo, SHPClose>;
using TableHandle = LibraryHandle<DBFInfo, DBFClose>;

struct ShapeObjectDestroyer {
    void operator()(SHPObject* shape) const { SHPDestroyObject(shape); }
};
using ShapeObject = std::unique_ptr<SHPObject, ShapeObjectDestroyer>;

// How shapelib reaches the files: through its own C streams, or through
// buffered files of ours (BufferedShapeFiles), quicker for writing large sets.
enum class ShapeFileAccess { LibraryStreams, Buffered };

// shapelib as both programs use it: files opened and created through one
// error hook, with the file access chosen. A call that returns null leaves
// errno as the library's last file operation left it.
//
// shapelib says why a call failed only through its error hook, and the hook
// carries no word of the caller: the message is kept for the thread that made
// the call, until the next message, clearMessage() or takeMessage(). Opening
// and creating clear it first.
class ShapeLibrary {
public:
    explicit ShapeLibrary(ShapeFileAccess access);

    // `path` as shapelib takes it: the set's base name or any one of its files.
    ShapeHandle openShapes(const std::string& path, const char* access) const;
    TableHandle openTable(const std::string& path, const char* access) const;
    ShapeHandle createShapes(const std::string& path, int shapeType) const;
    // `codePage` as shapelib stores it (null for none; "LDID/<n>" for a
    // language-driver byte)
    TableHandle createTable(const std::string& path, const char* codePage) const;

    static void clearMessage();
    // The library's last message on this thread ("" when none), cleared.
    static std::string takeMessage();

private:
    std::unique_ptr<WriteFailure> failureRecord() const;

    ShapeFileAccess access_;
    SAHooks hooks_;
};

}  // namespace varq
