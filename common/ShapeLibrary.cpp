#include "ShapeLibrary.h"

#include <cerrno>
#include <optional>

namespace varq {

namespace {

thread_local std::string tLastMessage;

// shapelib's advice on a missing .shx names a setting of GDAL's, which these
// programs do not take: say where it is taken instead
void keepMessage(const char* message) {
    tLastMessage = message != nullptr ? message : "";
    const std::string advice = "Set SHAPE_RESTORE_SHX config option to YES to restore or create it.";
    const size_t at = tLastMessage.find(advice);
    if (at != std::string::npos) {
        tLastMessage.replace(at, advice.size(),
                             "GDAL can rebuild a lost .shx: ogr2ogr --config SHAPE_RESTORE_SHX YES "
                             "fixed.shp broken.shp");
    }
}

// Runs `call` (one of shapelib's open or create calls) with the files it
// opens bound to `failure`, when there is one, and the last message cleared;
// errno as the call left it.
template <typename Handle, typename Call>
Handle openedBy(std::unique_ptr<WriteFailure> failure, Call call) {
    ShapeLibrary::clearMessage();
    std::optional<WriteFailureBinding> binding;
    if (failure) {
        binding.emplace(*failure);
    }
    auto* info = call();
    const int error = errno;
    binding.reset();
    Handle handle = info != nullptr ? Handle(info, std::move(failure)) : Handle();
    errno = error;
    return handle;
}

}  // namespace

ShapeLibrary::ShapeLibrary(ShapeFileAccess access) : access_(access) {
    SASetupDefaultHooks(&hooks_);
    if (access == ShapeFileAccess::Buffered) {
        useBufferedShapeFiles(hooks_);
    }
    hooks_.Error = keepMessage;
}

std::unique_ptr<WriteFailure> ShapeLibrary::failureRecord() const {
    return access_ == ShapeFileAccess::Buffered ? std::make_unique<WriteFailure>() : nullptr;
}

ShapeHandle ShapeLibrary::openShapes(const std::string& path, const char* access) const {
    SAHooks hooks = hooks_;
    return openedBy<ShapeHandle>(failureRecord(), [&] { return SHPOpenLL(path.c_str(), access, &hooks); });
}

TableHandle ShapeLibrary::openTable(const std::string& path, const char* access) const {
    SAHooks hooks = hooks_;
    return openedBy<TableHandle>(failureRecord(), [&] { return DBFOpenLL(path.c_str(), access, &hooks); });
}

ShapeHandle ShapeLibrary::createShapes(const std::string& path, int shapeType) const {
    SAHooks hooks = hooks_;
    return openedBy<ShapeHandle>(failureRecord(), [&] { return SHPCreateLL(path.c_str(), shapeType, &hooks); });
}

TableHandle ShapeLibrary::createTable(const std::string& path, const char* codePage) const {
    SAHooks hooks = hooks_;
    return openedBy<TableHandle>(failureRecord(), [&] { return DBFCreateLL(path.c_str(), codePage, &hooks); });
}

void ShapeLibrary::clearMessage() { tLastMessage.clear(); }

std::string ShapeLibrary::takeMessage() { return std::exchange(tLastMessage, std::string()); }

}  // namespace varq
