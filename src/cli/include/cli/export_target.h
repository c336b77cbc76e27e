#pragma once

// Where --export writes, as a Unix user expects of an output file: "-" and any name of standard
// output go through standard output itself (so `>>` keeps appending and a pipe gets the bytes);
// another open descriptor named by /dev/fd/N is written through; an existing FIFO, terminal or other
// device is written to in place; only a regular file (or a new one) is replaced in one step.

#include <string>

struct ExportTarget {
    enum class Kind {
        standardOutput,  // written through descriptor 1
        descriptor,      // written through `fd`
        inPlace,         // an existing FIFO, terminal or device, opened and written
        file,            // replaced in one step
    };
    Kind kind = Kind::file;
    int fd = -1;
};

ExportTarget exportTargetOf(const std::string& path);
