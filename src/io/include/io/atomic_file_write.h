#pragma once

// Writing a whole file so that readers see either the old bytes or all of the new ones.

#include <string>
#include <string_view>

// Replaces the file at `path` with `bytes`: they go to a temporary file in the same folder, are
// flushed to disk and renamed over the target. On failure the temporary file is removed, an
// existing target keeps its bytes, and `systemError` (when given) receives the errno.
// A new file gets 0666 less the umask, like a plain create; an existing one keeps its mode.
// A symbolic link is followed and the file it names is replaced. Fails for an empty path and for
// a target that exists but is not a regular file (a folder, a device, a FIFO).
bool writeFileAtomically(const std::string& path, std::string_view bytes, int* systemError = nullptr);
