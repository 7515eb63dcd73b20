#pragma once

#include <string>
#include <vector>

namespace varq {

class FileSetWriter;
class InputOutputCheck;

// A companion carried from the input set to the output set: a coordinate
// system (.prj) or a text encoding (.cpg).
struct CompanionFile {
    std::string source;  // the input set's file; "" when the input set has none
    std::string target;  // the output set's file
};

// Joins the companions to the output set. One the input set has is written
// with the set, and its source is read by the run; one it has not is removed
// with the set (an old one would describe the new set wrongly); one whose
// source is its very target is left as it is.
void addCompanions(const std::vector<CompanionFile>& companions, FileSetWriter& set, InputOutputCheck& check);

// Copies every companion the input set has into the output set, byte for
// byte. Throws VarqError when one cannot be read or written.
void copyCompanions(const std::vector<CompanionFile>& companions, FileSetWriter& set);

}  // namespace varq
