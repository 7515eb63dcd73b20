#pragma once

#include <stdexcept>
#include <string>

namespace varq {

// A failure that ends a run. The message is complete and ready to print on
// standard error: it names the file and, where known, the place in it. An
// empty message means the failure has already been reported (a pass printed
// its own message) and only the exit status remains to be set.
class VarqError : public std::runtime_error {
public:
    explicit VarqError(const std::string& message, int exitStatus = 1)
        : std::runtime_error(message), exitStatus_(exitStatus) {}
    int exitStatus() const { return exitStatus_; }

private:
    int exitStatus_;
};

// "cannot open 'name': No such file or directory" and the like, from errno.
std::string describeFileError(const std::string& action, const std::string& path, int error);

}  // namespace varq
