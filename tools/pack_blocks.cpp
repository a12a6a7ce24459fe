// Build step: packs a file into zlib blocks of 8,192 bytes and writes a C++ source that
// holds them, their table and the file's SHA-256 digest (given on the command line).
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole input into memory, compresses each slice as its own zlib stream so it can be
// inflated alone, and writes the table last because its rows name the arrays before it.
int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pack_blocks input output.cpp sha256\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit, so a missing input stops here before any output
    // is created.
    if (!in.good() && !in.eof()) return 1;
    FILE *out = std::fopen(argv[2], "w");
    if (!out) return 1;
    const size_t kBlock = 8192;
    std::fprintf(out, "// Generated at build time: the embedded update program.\n");
    std::fprintf(out, "#include \"app/updater.h\"\n\nnamespace {\n");
    std::vector<std::pair<unsigned long, unsigned long>> sizes;
    for (size_t start = 0, i = 0; start < data.size(); start += kBlock, i++) {
        // The last block takes the remainder: 20,000 bytes give 8192, 8192 and 3616.
        size_t n = data.size() - start < kBlock ? data.size() - start : kBlock;
        // Worst-case size for the buffer; compress2 then overwrites it with the real length.
        uLongf packed = compressBound((uLong)n);
        std::vector<unsigned char> z(packed);
        if (compress2(z.data(), &packed, data.data() + start, (uLong)n, 9) != Z_OK) return 1;
        std::fprintf(out, "const unsigned char block%zu[] = {", i);
        for (uLongf k = 0; k < packed; k++) std::fprintf(out, "%s%u", k == 0 ? "\n" : (k % 20 ? "," : ",\n"), z[k]);
        std::fprintf(out, "};\n");
        sizes.emplace_back(packed, n);
    }
    std::fprintf(out, "const UpdaterBlock blocks[] = {\n");
    for (size_t i = 0; i < sizes.size(); i++)
        std::fprintf(out, "    {block%zu, %lu, %lu},\n", i, sizes[i].first, sizes[i].second);
    // C++ forbids empty arrays, so empty input gets one filler row while the count stays 0.
    if (sizes.empty()) std::fprintf(out, "    {nullptr, 0, 0},\n");
    std::fprintf(out, "};\n}  // namespace\n\n");
    std::fprintf(out, "const UpdaterPayload UPDATER_PAYLOAD = {blocks, %zu, %zu, \"%s\"};\n", sizes.size(),
                 data.size(), argv[3]);
    // Closing flushes buffered text, so a late write error can still fail the build.
    return std::fclose(out) == 0 ? 0 : 1;
}
