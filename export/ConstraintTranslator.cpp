#include "ConstraintTranslator.h"

#include <ostream>

#include "VarqError.h"

namespace varq {

ConstraintTranslator::ConstraintTranslator(std::ostream& progress, std::ostream& diagnostics)
    : progress_(progress), diagnostics_(diagnostics) {}

TranslationSummary ConstraintTranslator::translate() { throw VarqError("translation is not built yet"); }

}  // namespace varq
