/*
 * Runs shell commands through a pipe and picks single fields out of pdfinfo's report.
 */
#include "support/pdf_tools.h"

#include <cstdio>

namespace pdf_tools {

// Reads until the command closes its output; the exit status is dropped, and a pipe that cannot
// open gives an empty string.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// "Pages:   3" yields "3": the spaces after the colon are skipped and the value ends at the
// newline.
std::string PdfInfo(const std::string& pdf, const std::string& key) {
    const std::string all = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = all.find(key + ":");
    if (at == std::string::npos) return "";
    const size_t from = all.find_first_not_of(' ', at + key.size() + 1);
    if (from == std::string::npos) return "";
    return all.substr(from, all.find('\n', from) - from);
}

}  // namespace pdf_tools
