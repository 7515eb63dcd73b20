/*
 * Splits a path into its directory, stem and extension by plain text rules: fileStem and
 * companionPath look only at '/', while shapefileSetName also stops at '\\'.
 */
#include "FileStem.h"

namespace varq {

namespace {
size_t nameStart(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}
}  // namespace

std::string fileStem(std::string_view path) {
    std::string_view name = path.substr(nameStart(path));
    const size_t first = name.find_first_not_of('.');
    // A name made only of dots, such as "..", has no stem, so "" is returned.
    if (first == std::string_view::npos) {
        return std::string();
    }
    name.remove_prefix(first);
    return std::string(name.substr(0, name.find('.')));
}

std::string directoryPart(std::string_view path) { return std::string(path.substr(0, nameStart(path))); }

std::string companionPath(std::string_view path, std::string_view extension) {
    return directoryPart(path) + fileStem(path) + std::string(extension);
}

std::string shapefileSetName(std::string_view shapefile) {
    // the extension is the text after the last '.' of the name, wherever the name has one
    for (size_t i = shapefile.size(); i-- > 1;) {
        if (shapefile[i] == '/' || shapefile[i] == '\\') {
            break;
        }
        if (shapefile[i] == '.') {
            return std::string(shapefile.substr(0, i));
        }
    }
    return std::string(shapefile);
}

}  // namespace varq
