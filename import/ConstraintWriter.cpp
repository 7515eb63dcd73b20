#include "ConstraintWriter.h"

#include "VarqError.h"

namespace varq {

ConstraintWriter::ConstraintWriter(std::ostream& progress, std::ostream& diagnostics)
    : progress_(progress), diagnostics_(diagnostics) {}

WriterSummary ConstraintWriter::writeDatabase(const std::string&, const std::string&) {
    throw VarqError("constraint database writing is not built yet");
}

}  // namespace varq
