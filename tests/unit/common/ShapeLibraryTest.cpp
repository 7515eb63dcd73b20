#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../export/ScratchFolder.h"
#include "ShapeLibrary.h"

namespace varq {
namespace {

// One layer's records: shapes of `type` (some of them null shapes) with
// attribute values of every field type written, written through `library`.
// Past the write-behind buffer's size, and with records rewritten in place
// after others followed them, so that writes land before, within and after
// what the buffer holds.
void writeLayer(const ShapeLibrary& library, const std::string& base, int type, int records) {
    ShapeHandle shapes = library.createShapes(base, type);
    TableHandle table = library.createTable(base, "LDID/87");
    ASSERT_TRUE(shapes && table) << base;
    ASSERT_GE(DBFAddNativeFieldType(table.get(), "NAME", 'C', 12, 0), 0);
    ASSERT_GE(DBFAddNativeFieldType(table.get(), "AREA", 'N', 19, 6), 0);
    ASSERT_GE(DBFAddNativeFieldType(table.get(), "RATE", 'F', 10, 3), 0);
    ASSERT_GE(DBFAddNativeFieldType(table.get(), "DAY", 'D', 8, 0), 0);
    ASSERT_GE(DBFAddNativeFieldType(table.get(), "SEEN", 'L', 1, 0), 0);
    std::mt19937 random(7);
    const auto writeRecord = [&](int record) {
        const int vertices = type == SHPT_POINT ? 1 : 3 + static_cast<int>(random() % 300);
        std::vector<double> xs;
        std::vector<double> ys;
        for (int i = 0; i < vertices; ++i) {
            const double angle = 6.283185307179586 * i / vertices;
            xs.push_back(record + std::cos(angle) * (1 + random() % 5));
            ys.push_back(record * 0.5 + std::sin(angle));
        }
        if (type == SHPT_POLYGON) {
            xs.push_back(xs.front());
            ys.push_back(ys.front());
        }
        const bool null = record % 17 == 3;
        ShapeObject shape(SHPCreateSimpleObject(null ? SHPT_NULL : type, null ? 0 : static_cast<int>(xs.size()),
                                                xs.data(), ys.data(), nullptr));
        ASSERT_TRUE(shape);
        const int replacing = record < shapes->nRecords ? record : -1;
        ASSERT_GE(SHPWriteObject(shapes.get(), replacing, shape.get()), 0) << record;
        EXPECT_TRUE(DBFWriteStringAttribute(table.get(), record, 0, ("record " + std::to_string(record)).c_str()));
        EXPECT_TRUE(DBFWriteDoubleAttribute(table.get(), record, 1, record * 1.25));
        if (record % 5 == 0) {
            EXPECT_TRUE(DBFWriteNULLAttribute(table.get(), record, 2));
        } else {
            EXPECT_TRUE(DBFWriteDoubleAttribute(table.get(), record, 2, record / 7.0));
        }
        EXPECT_TRUE(DBFWriteStringAttribute(table.get(), record, 3, "20261215"));
        EXPECT_TRUE(DBFWriteLogicalAttribute(table.get(), record, 4, record % 2 == 0 ? 'T' : 'F'));
    };
    for (int record = 0; record < records; ++record) {
        writeRecord(record);
    }
    for (int record = 0; record < records; record += records / 4 + 1) {
        writeRecord(record);  // again: in place where it fits, at the end where it does not
    }
    EXPECT_EQ(shapes.close(), 0);
    EXPECT_EQ(table.close(), 0);
}

// The buffered files write the bytes shapelib's own C streams write, for
// every kind of layer, small and past the buffer's size.
TEST(ShapeLibraryTest, BufferedFilesWriteWhatTheLibrarysStreamsWrite) {
    struct Case {
        int type;
        int records;
    };
    const Case cases[] = {{SHPT_POLYGON, 3}, {SHPT_POLYGON, 1500}, {SHPT_ARC, 400},
                          {SHPT_MULTIPOINT, 200}, {SHPT_POINT, 3000}, {SHPT_POLYGON, 0}};
    ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string name = std::string(SHPTypeName(c.type)) + std::to_string(c.records);
        writeLayer(ShapeLibrary(ShapeFileAccess::LibraryStreams), folder.file("streams"), c.type, c.records);
        writeLayer(ShapeLibrary(ShapeFileAccess::Buffered), folder.file("buffered"), c.type, c.records);
        for (const char* extension : {".shp", ".shx", ".dbf"}) {
            const std::string streams = folder.read(std::string("streams") + extension);
            EXPECT_GT(streams.size(), 32u) << name << extension;
            EXPECT_TRUE(streams == folder.read(std::string("buffered") + extension)) << name << extension;
        }
    }
}

// Writes beyond a file size limit fail with EFBIG while it lasts.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
};

// A failed write is the failure of the handle whose file it was: a handle
// open beside it, or made after it, writes and closes cleanly.
TEST(ShapeLibraryTest, AWriteFailureBelongsToItsHandle) {
    ScratchFolder folder;
    const ShapeLibrary library(ShapeFileAccess::Buffered);
    const FileSizeLimit limit(256 << 10);
    ShapeHandle small = library.createShapes(folder.file("small"), SHPT_POINT);
    ShapeHandle large = library.createShapes(folder.file("large"), SHPT_ARC);
    ASSERT_TRUE(small && large);
    std::vector<double> xs(100000, 1.0);
    std::vector<double> ys(100000, 2.0);
    ShapeObject line(SHPCreateSimpleObject(SHPT_ARC, 100000, xs.data(), ys.data(), nullptr));
    ShapeObject point(SHPCreateSimpleObject(SHPT_POINT, 1, xs.data(), ys.data(), nullptr));
    for (int record = 0; record < 3; ++record) {
        SHPWriteObject(large.get(), -1, line.get());
        EXPECT_EQ(SHPWriteObject(small.get(), -1, point.get()), record);
    }
    EXPECT_EQ(large.writeError(), EFBIG);
    EXPECT_EQ(small.writeError(), 0);
    EXPECT_EQ(large.close(), EFBIG);
    ShapeHandle later = library.createShapes(folder.file("later"), SHPT_POINT);
    ASSERT_TRUE(later);
    EXPECT_EQ(SHPWriteObject(later.get(), -1, point.get()), 0);
    EXPECT_EQ(later.close(), 0);
    EXPECT_EQ(small.close(), 0);
    EXPECT_EQ(small.close(), 0) << "closing again";
}

// shapelib's message of a failed call is kept for the caller, and taken once.
TEST(ShapeLibraryTest, KeepsTheLibrarysMessageOfAFailedOpen) {
    ScratchFolder folder;
    folder.write("lone.shp", std::string(100, '\0'));
    const ShapeLibrary library(ShapeFileAccess::LibraryStreams);
    EXPECT_FALSE(library.openShapes(folder.file("lone.shp"), "rb"));
    const std::string message = ShapeLibrary::takeMessage();
    EXPECT_NE(message.find("lone"), std::string::npos) << message;
    EXPECT_NE(message.find("ogr2ogr --config SHAPE_RESTORE_SHX YES"), std::string::npos) << message;
    EXPECT_EQ(ShapeLibrary::takeMessage(), "");
}

}  // namespace
}  // namespace varq
