#include "SharedPointWriter.h"

#include "ConstraintTranslator.h"
#include "OutputFile.h"

namespace varq {

void SharedPointWriter::writeText(std::string_view text) {
    if (held_.empty()) {
        output_.write(text);
        return;
    }
    held_.push_back(HeldLine{false, false, std::string(text)});
}

void SharedPointWriter::writePolygon(const AssembledPolygon& polygon, std::string_view values, bool afterLineEnd) {
    vertices_.addObject(polygon);
    held_.push_back(HeldLine{true, afterLineEnd, std::string(values)});
}

long long SharedPointWriter::finish() {
    const long long moved = vertices_.unifySharedPoints();
    std::string line;
    size_t object = 0;
    for (HeldLine& held : held_) {
        if (!held.polygon) {
            output_.write(held.text);
        } else {
            line.clear();
            if (held.afterLineEnd) {
                line += '\n';
            }
            writeObjectLine(output_, line, vertices_.polygonOf(object++), held.text);
        }
        std::string().swap(held.text);
    }
    held_.clear();
    vertices_ = LayerVertices();
    return moved;
}

}  // namespace varq
