/*
 * Builds "action 'path'", adding the system's text for errno only when it is nonzero.
 */
#include "VarqError.h"

#include <cstring>

namespace varq {

std::string describeFileError(const std::string& action, const std::string& path, int error) {
    std::string message = action + " '" + path + "'";
    if (error != 0) {
        message += ": ";
        message += std::strerror(error);
    }
    return message;
}

}  // namespace varq
