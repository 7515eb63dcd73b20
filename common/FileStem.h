#pragma once

#include <string>
#include <string_view>

namespace varq {

// The file-stem rule of a file set. The stem is taken from the name without
// its directory: leading '.' characters are passed over, then the text up to,
// not including, the next '.' (the whole rest when no '.' follows).
//   "counties.txt" -> "counties", "..x.y" -> "x", "./data/a.b.c" -> "a"
std::string fileStem(std::string_view path);

// The directory part of a path with its final '/', or "" for a bare name:
//   "./data/counties.txt" -> "./data/", "counties.txt" -> ""
std::string directoryPart(std::string_view path);

// The companion of a file: its directory, its stem and the extension.
//   companionPath("./data/counties.txt", ".def") -> "./data/counties.def"
std::string companionPath(std::string_view path, std::string_view extension);

// The name of a shapefile set without the extension shapelib removes before
// adding its own (the text from the last '.' that comes after every '/' and
// '\\'): "data/sids.shp" -> "data/sids", "sids" -> "sids", "out.d/roads" ->
// "out.d/roads".
std::string shapefileSetName(std::string_view shapefile);

}  // namespace varq
