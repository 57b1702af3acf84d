// Writes the demo stack file from its description (run by the build).
#include <cstdio>

#include "support/demo_stack.h"

// Builds the whole stack in memory before opening the output for writing; exits with 2 on wrong
// usage, 1 on a file error.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_stack output.skx\n");
        return 2;
    }
    stack_builder::Built built = stack_builder::Build(demo_stack::DemoStack());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    size_t written = std::fwrite(built.bytes.data(), 1, built.bytes.size(), f);
    // Closed even after a short write; fclose flushes buffered bytes, so a full disk may show only
    // in its result.
    int closed = std::fclose(f);
    if (written != built.bytes.size() || closed != 0) {
        std::fprintf(stderr, "make_demo_stack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
