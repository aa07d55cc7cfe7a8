/*
 * Builds the text of a C++ source that holds the image as a byte array. A module exports the array
 * under a fixed symbol; a program keeps it private and adds a static object whose constructor
 * registers it.
 */
#include <cstdio>

#include "compilation.h"

namespace os2rc {

std::string EmitSource(const std::vector<unsigned char>& image, bool program,
                       const std::vector<std::string>& scripts) {
  std::string out = "// Compiled resources of";
  for (const std::string& s : scripts) out += " " + s;
  out += "\n// Written by os2rc; edit the scripts, not this file.\n\n";
  std::string name = program ? "kProgramResourceImage" : resimage::kImageSymbol;
  if (program) {
    out += "namespace {\n";
  } else {
    // A const array at namespace scope has internal linkage in C++, so this earlier extern
    // declaration is what makes the definition below visible outside.
    out += "extern \"C\" __attribute__((visibility(\"default\"))) const unsigned char " + name +
           "[" + std::to_string(image.size()) + "];\n";
  }
  out += "alignas(8) const unsigned char " + name + "[" + std::to_string(image.size()) + "] = {";
  char buf[8];
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) out += "\n ";
    std::snprintf(buf, sizeof buf, " %u,", image[i]);
    out += buf;
  }
  out += "\n};\n";
  if (program) {
    out += "}  // namespace\n\n";
    // Declared between the two unnamed namespaces, since inside one the function would get
    // internal linkage.
    out += std::string("extern \"C\" void ") + resimage::kRegisterSymbol +
           "(const unsigned char* image);\n\n";
    out += "namespace {\n";
    out += "// Runs before main: the layer then finds these under module handle 0.\n";
    out += "struct ProgramResourceRegistration {\n";
    out += std::string("  ProgramResourceRegistration() { ") + resimage::kRegisterSymbol + "(" +
           name + "); }\n";
    out += "} registration;\n";
    out += "}  // namespace\n";
  }
  return out;
}

}  // namespace os2rc
