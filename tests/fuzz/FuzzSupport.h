#pragma once
// Shared by the libFuzzer targets. Each target makes its seed corpus with the same writers the
// program uses (as the tests do): run with TOVRA_FUZZ_SEED_DIR=<dir> and -runs=0, it writes the
// seeds there in LLVMFuzzerInitialize. The build does that once into <build>/tests/fuzz/seeds/.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovrafuzz {

// The folder to write seeds into, or empty when this run fuzzes.
inline std::string seedDir()
{
    const char *dir = std::getenv("TOVRA_FUZZ_SEED_DIR");
    return dir ? std::string(dir) : std::string();
}

inline void writeSeed(
    const std::string &dir, const std::string &name, const void *bytes, size_t size)
{
    if (dir.empty() || !bytes)
        return;
    const std::string path = dir + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(bytes, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

// A property a reader promises (a written record reads back, ...) does not hold.
[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace tovrafuzz
