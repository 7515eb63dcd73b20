#pragma once

#include <stdexcept>
#include <string>

namespace varq {

// A failure that ends a run. The message is complete and ready to print: it
// names the file and, where known, the place in it.
class VarqError : public std::runtime_error {
public:
    explicit VarqError(const std::string& message) : std::runtime_error(message) {}
};

// "cannot open 'name': No such file or directory" and the like, from errno.
std::string describeFileError(const std::string& action, const std::string& path, int error);

}  // namespace varq
