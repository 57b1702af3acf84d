// Reading back the PDF files the player prints, with poppler's tools.
#pragma once

#include <string>

namespace pdf_tools {

// What a shell command writes on its standard output.
std::string CommandOutput(const std::string& command);
// A field of pdfinfo's answer for the file ("Pages", "Page size", "Title");
// empty when it has none or the file cannot be read.
std::string PdfInfo(const std::string& pdf, const std::string& key);

}  // namespace pdf_tools
