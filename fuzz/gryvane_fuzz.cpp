// Mutation fuzzer for the HDF readers. Mutates small HDF4 files (the kinds the tests
// write, and the damaged files of tests/data/malformed), then runs the content list,
// the attribute texts and the image readers on each mutant in a child process and counts
// how each child ended. Built with the sanitizers (build-sanitize/) it finds memory
// faults that a plain build would survive by chance.
//
//   gryvane_fuzz [--mutants N] [--seed S] [--jobs J] [--timeout SECONDS] [--keep DIR]
//                [--extra FILE]...   (real files join the written seeds)
//   gryvane_fuzz --one FILE      (the child: read one file)
//   gryvane_fuzz --library FILE  (the same HDF4 calls without any of our code)
//
// Crashes are counted apart when their faulting frame lies inside the HDF4 library
// itself, so that one in our code stands out. A crash whose stack names no owner (the
// library smashing its own stack leaves none) is tried again through --library: when
// the library alone crashes on the file too, it is the library's. With --keep the
// mutants that crashed or ran past the time limit are copied there (named crash-SEED-N,
// hdf4crash-SEED-N or timeout-SEED-N) for a regression test.
#include <hdf/mfhdf.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "support/hdf_fixtures.h"
#include "startup/wiring.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// ---------------------------------------------------------------------------------
// The child: every reader on one file.

// Without the sanitizers, a fault reports the module of the faulting instruction, so that
// the parent can tell our code from the library's.
void report_fault(int sig, siginfo_t *, void *context) {
    auto *uc = static_cast<ucontext_t *>(context);
    void *pc = reinterpret_cast<void *>(uc->uc_mcontext.gregs[REG_RIP]);
    Dl_info info;
    const char *module = dladdr(pc, &info) && info.dli_fname ? info.dli_fname : "?";
    char line[600];
    int n = std::snprintf(line, sizeof line, "FAULT signal %d in (%s+0x0)\n", sig, module);
    if (n > 0) (void)!write(2, line, (size_t)n);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Slice selection as a user would leave it: width and height the last two dimensions,
// every layer of the first one as a mosaic.
void select_entry(int entry) {
    INDEX = SliceSelection{};
    bool changed = false;
    gryvane::take_selection_sizes(HDFFILE.line[entry], &changed);
    int rank = HDFFILE.kind[entry] == KIND_SDS ? HDFFILE.rank[entry] : 2;
    if (rank > 6) rank = 6;
    INDEX.rank = rank;
    INDEX.widthDim = rank >= 2 ? rank - 1 : 0;
    INDEX.heightDim = rank >= 2 ? rank - 2 : 0;
    INDEX.layerDim = rank >= 3 ? 0 : -1;
    for (int d = 0; d < rank; d++)
        INDEX.dimIndex[d] = d == INDEX.widthDim || d == INDEX.heightDim ? INDEX.dimSize[d]
                            : d == INDEX.layerDim                      ? 0
                                                                       : 1;
}

int read_one(const char *file) {
    if (!kSanitized) {
        struct sigaction sa = {};
        sa.sa_sigaction = report_fault;
        sa.sa_flags = SA_SIGINFO;
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
        // Damaged sizes must not take the machine's memory.
        struct rlimit limit = {1u << 30, 1u << 30};
        setrlimit(RLIMIT_AS, &limit);
    }
    NODISPLAY = 1;
    if (HDFinfo(file) != 1) return 0;
    READ_GLOBALS(file);
    for (int e = 0; e < 24 && e < CONTENT_LINES && HDFFILE.line[e]; e++) {
        HDFFILE.current = e;
        READ_ANCILIARY(file, e, 1);
        select_entry(e);
        HDFgetimage(file, e);
    }
    std::fflush(stdout);
    return 0;
}

// The calls our readers make, made by the library alone: raster dimensions and images,
// data-set descriptions, attributes and values, Vdata descriptions and records.
int read_library(const char *file) {
    struct rlimit limit = {1u << 30, 1u << 30};
    if (!kSanitized) setrlimit(RLIMIT_AS, &limit);
    std::vector<char> name(file, file + std::strlen(file) + 1);
    const size_t maxBytes = (size_t)64 << 20;
    if (!Hishdf(name.data())) return 0;
    // The content list counts the images and the data sets first, the old data-set
    // interface included, and only then walks them: the same calls in the same order.
    const int32 n24 = DF24nimages(name.data());
    const int32 n8 = DFR8nimages(name.data());
    if (DFSDndatasets(name.data()) > 0) {
        int32 first = SDstart(name.data(), DFACC_READ), datasets = 0, attributes = 0;
        if (first != FAIL) {
            SDfileinfo(first, &datasets, &attributes);
            SDend(first);
        }
    }
    int32 width = 0, height = 0;
    intn flag = 0;
    char label[1024];
    for (int k = 0; k < n8 && k < 64 && DFR8getdims(name.data(), &width, &height, &flag) != FAIL; k++) {
        DFANgetlabel(name.data(), DFTAG_RIG, DFR8lastref(), label, sizeof label);
        size_t n = (size_t)width * (size_t)height;
        if (width < 1 || height < 1 || n > maxBytes) continue;
        std::vector<uint8> image(n), palette(768);
        DFR8getimage(name.data(), image.data(), width, height, palette.data());
    }
    DFR8restart();
    for (int k = 0; k < n24 && k < 64 && DF24getdims(name.data(), &width, &height, &flag) != FAIL; k++) {
        DFANgetlabel(name.data(), DFTAG_RIG, DF24lastref(), label, sizeof label);
        size_t n = (size_t)width * (size_t)height * 3;
        if (width < 1 || height < 1 || n > maxBytes) continue;
        std::vector<uint8> image(n);
        DF24reqil(DFIL_PIXEL);
        DF24getimage(name.data(), image.data(), width, height);
    }
    DF24restart();
    int32 sd = SDstart(name.data(), DFACC_READ);
    int32 count = 0, globals = 0;
    if (sd != FAIL && SDfileinfo(sd, &count, &globals) != FAIL) {
        for (int32 i = 0; i < count && i < 64; i++) {
            int32 sds = SDselect(sd, i);
            if (sds == FAIL) continue;
            char sdsName[H4_MAX_NC_NAME + 1] = {};
            int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {}, type = 0, attrs = 0;
            if (SDgetinfo(sds, sdsName, &rank, dims, &type, &attrs) != FAIL && rank > 0 &&
                rank <= H4_MAX_VAR_DIMS) {
                size_t n = (size_t)DFKNTsize(type);
                int32 start[H4_MAX_VAR_DIMS] = {};
                for (int32 d = 0; d < rank && n <= maxBytes; d++) n *= (size_t)std::max(dims[d], 0);
                if (n > 0 && n <= maxBytes) {
                    std::vector<char> values(n);
                    SDreaddata(sds, start, nullptr, dims, values.data());
                }
                for (int32 a = 0; a < attrs && a < 64; a++) {
                    char attrName[H4_MAX_NC_NAME + 1] = {};
                    int32 attrType = 0, attrCount = 0;
                    if (SDattrinfo(sds, a, attrName, &attrType, &attrCount) == FAIL) continue;
                    size_t bytes = (size_t)DFKNTsize(attrType) * (size_t)std::max(attrCount, 0);
                    if (bytes == 0 || bytes > maxBytes) continue;
                    std::vector<char> value(bytes);
                    SDreadattr(sds, a, value.data());
                }
            }
            SDendaccess(sds);
        }
        SDend(sd);
    }
    int32 h = Hopen(name.data(), DFACC_READ, 0);
    if (h != FAIL && Vstart(h) != FAIL) {
        int32 ref = -1;
        for (int t = 0; t < 256 && (ref = VSgetid(h, ref)) != FAIL; t++) {
            int32 vs = VSattach(h, ref, "r");
            if (vs == FAIL) continue;
            int32 records = 0, interlace = 0, size = 0;
            char fields[4096] = {}, vsName[VSNAMELENMAX + 1] = {};
            if (VSinquire(vs, &records, &interlace, fields, &size, vsName) != FAIL && records > 0 &&
                size > 0 && (size_t)records * (size_t)size <= maxBytes && VSsetfields(vs, fields) != FAIL) {
                std::vector<uint8> data((size_t)records * (size_t)size);
                VSread(vs, data.data(), records, FULL_INTERLACE);
            }
            VSdetach(vs);
        }
        Vend(h);
    }
    if (h != FAIL) Hclose(h);
    return 0;
}

// ---------------------------------------------------------------------------------
// Seeds.

std::vector<std::string> write_seeds(const std::string &dir) {
    using namespace gryvane_test;
    std::vector<std::string> seeds;

    std::string sds = dir + "/seed_sds.hdf";
    HdfDataSet plane = data_set("plane", DFNT_INT16, {20, 30});
    plane.attributes = {text_attribute("long_name", "reflectance"),
                        number_attribute("scale_factor", DFNT_FLOAT64, std::vector<double>{0.5}),
                        number_attribute("_FillValue", DFNT_INT16, std::vector<int16_t>{-1})};
    HdfDataSet cube = data_set("cube", DFNT_UINT8, {4, 10, 12});
    cube.dimNames = {"bands", "", ""};
    cube.dimScales = {{1, 2, 3, 4}, {}, {}};
    write_sds_file(sds,
                   {plane, cube, data_set("column", DFNT_FLOAT32, {40}),
                    data_set("doubles", DFNT_FLOAT64, {6, 7}),
                    data_set("rank4", DFNT_INT32, {2, 3, 5, 6})},
                   {text_attribute("CoreMetadata.0", "GROUP=INVENTORYMETADATA\nEND_GROUP\n")});
    seeds.push_back(sds);

    // Compressed and chunked data sets: small files that may declare large sizes.
    std::string packed = dir + "/seed_compressed.hdf";
    {
        int32_t sd = SDstart(packed.c_str(), DFACC_CREATE);
        int32_t dims[2] = {40, 50};
        std::vector<uint16_t> values(40 * 50);
        for (size_t i = 0; i < values.size(); i++) values[i] = (uint16_t)(i % 97);
        int32_t start[2] = {0, 0};
        char deflated[] = "deflated", chunked[] = "chunked";
        int32_t s = SDcreate(sd, deflated, DFNT_UINT16, 2, dims);
        comp_info c;
        c.deflate.level = 6;
        SDsetcompress(s, COMP_CODE_DEFLATE, &c);
        SDwritedata(s, start, nullptr, dims, values.data());
        SDendaccess(s);
        s = SDcreate(sd, chunked, DFNT_UINT16, 2, dims);
        HDF_CHUNK_DEF chunk = {};
        chunk.chunk_lengths[0] = 10;
        chunk.chunk_lengths[1] = 10;
        SDsetchunk(s, chunk, HDF_CHUNK);
        SDwritedata(s, start, nullptr, dims, values.data());
        SDendaccess(s);
        SDend(sd);
    }
    seeds.push_back(packed);

    std::string rasters = dir + "/seed_rasters.hdf";
    std::vector<unsigned char> palette(768);
    for (int i = 0; i < 768; i++) palette[i] = (unsigned char)(i / 3);
    append_raster8(rasters, {16, 12, {}, palette, "first"});
    append_raster8(rasters, {9, 7, {}, {}, ""});
    append_raster24(rasters, {8, 6, {}, "colour"});
    seeds.push_back(rasters);

    std::string vdata = dir + "/seed_vdata.hdf";
    write_sds_file(vdata, {data_set("plane", DFNT_UINT16, {8, 9})});
    append_vdata(vdata, vdata_table("Table", "Data", {{"f1", DFNT_INT32, 1}, {"f2", DFNT_FLOAT32, 1}}, 12));
    append_vdata(vdata, vdata_table("Wide", "Data", {{"quad", DFNT_INT16, 4}}, 6));
    seeds.push_back(vdata);

    const char *damaged[] = {"raster8_palette_900_bytes.hdf", "vdata_field_name_unterminated.hdf",
                             "raster24_declared_20000x20000.hdf", "sds_declared_30000x30000.hdf"};
    for (const char *name : damaged)
        seeds.push_back(std::string(GRYVANE_SOURCE_DIR) + "/tests/data/malformed/" + name);
    return seeds;
}

// ---------------------------------------------------------------------------------
// Mutations.

std::string read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

void put_be(std::string &b, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width && at + (size_t)i < b.size(); i++)
        b[at + (size_t)i] = (char)(v >> (8 * (width - 1 - i)));
}

// Offsets of the data descriptors: (tag, ref, offset, length), 12 bytes each, in blocks
// chained from byte 4. The lengths and offsets there are what the readers trust.
std::vector<size_t> descriptor_offsets(const std::string &b) {
    std::vector<size_t> out;
    size_t block = 4;
    for (int guard = 0; guard < 64 && block + 6 <= b.size(); guard++) {
        auto u = [&](size_t at, int w) {
            uint32_t v = 0;
            for (int i = 0; i < w; i++) v = v << 8 | (unsigned char)b[at + (size_t)i];
            return v;
        };
        uint32_t count = u(block, 2), next = u(block + 2, 4);
        for (uint32_t i = 0; i < count && block + 6 + 12 * (i + 1) <= b.size(); i++)
            out.push_back(block + 6 + 12 * i);
        if (next == 0 || next <= block) break;
        block = next;
    }
    return out;
}

std::string mutate(std::string b, std::mt19937_64 &rng) {
    if (b.size() < 16) return b;
    auto pick = [&](uint64_t n) { return (size_t)(rng() % n); };
    const uint32_t interesting[] = {0,      1,          2,          3,          0x7f,
                                    0x80,   0xff,       0x100,      0x300,      0x384,
                                    0x7fff, 0x8000,     0xffff,     0x10000,    0x7fffffff,
                                    0x80000000u, 0xfffffffeu, 0xffffffffu};
    std::vector<size_t> dds = descriptor_offsets(b);
    int operations = 1 + (int)pick(3);
    for (int op = 0; op < operations; op++) {
        switch (pick(7)) {
        case 0: {  // flip bits
            for (int i = 0, n = 1 + (int)pick(8); i < n; i++)
                b[pick(b.size())] ^= (char)(1u << pick(8));
            break;
        }
        case 1: {  // random bytes
            for (int i = 0, n = 1 + (int)pick(4); i < n; i++) b[pick(b.size())] = (char)rng();
            break;
        }
        case 2: {  // an interesting 16- or 32-bit value anywhere
            int width = pick(2) ? 2 : 4;
            put_be(b, pick(b.size()), interesting[pick(sizeof interesting / sizeof *interesting)], width);
            break;
        }
        case 3:  // a descriptor's length or offset
        case 4: {
            if (dds.empty()) break;
            size_t dd = dds[pick(dds.size())];
            size_t field = dd + (pick(2) ? 8 : 4);
            uint32_t old = 0;
            for (int i = 0; i < 4; i++) old = old << 8 | (unsigned char)b[field + (size_t)i];
            uint32_t v = pick(2) ? interesting[pick(sizeof interesting / sizeof *interesting)]
                                 : old + (uint32_t)(int32_t)((int)pick(65) - 32);
            put_be(b, field, v, 4);
            break;
        }
        case 5: {  // a value inside an element: sizes, counts and types live there
            if (dds.empty()) break;
            size_t dd = dds[pick(dds.size())];
            uint32_t offset = 0, length = 0;
            for (int i = 0; i < 4; i++) offset = offset << 8 | (unsigned char)b[dd + 4 + (size_t)i];
            for (int i = 0; i < 4; i++) length = length << 8 | (unsigned char)b[dd + 8 + (size_t)i];
            if (length == 0 || offset >= b.size()) break;
            size_t at = offset + pick(std::min<uint64_t>(length, b.size() - offset));
            put_be(b, at, interesting[pick(sizeof interesting / sizeof *interesting)], pick(2) ? 2 : 4);
            break;
        }
        default:  // cut the file short
            b.resize(16 + pick(b.size() - 16));
            dds = descriptor_offsets(b);
            break;
        }
    }
    return b;
}

// ---------------------------------------------------------------------------------
// The parent: runs the children and sorts their ends.

enum Outcome { CLEAN, MESSAGE, CRASH_OURS, CRASH_HDF4, TIMEOUT, OUTCOMES };
const char *const kOutcomeNames[OUTCOMES] = {"clean", "message", "crash in project code",
                                             "crash inside the HDF4 library", "timeout"};

bool is_runtime_module(const std::string &m) {
    for (const char *r : {"libasan", "libubsan", "libc.so", "libc-", "libstdc++", "libgcc",
                          "libm.so", "ld-linux"})
        if (m.find(r) != std::string::npos) return true;
    return false;
}

bool is_hdf4_module(const std::string &m) {
    for (const char *r : {"libdfalt", "libmfhdfalt", "libdf.so", "libmfhdf.so", "libjpeg",
                          "libz.so", "libsz", "libaec"})
        if (m.find(r) != std::string::npos) return true;
    return false;
}

// Owner of one stack-frame line: "#N 0x... in f (module+0x...)" names a module, a
// symbolised frame "#N 0x... in f file:line" a source file. 0 the runtime (sanitizers,
// C and C++ libraries), 1 ours, 2 the HDF4 library and the codecs it calls.
int frame_owner(const std::string &line) {
    size_t open = line.rfind('(');
    size_t plus = line.rfind('+');
    if (open != std::string::npos && plus != std::string::npos && plus > open &&
        line.back() == ')') {
        std::string m = line.substr(open + 1, plus - open - 1);
        if (is_runtime_module(m)) return 0;
        return is_hdf4_module(m) ? 2 : 1;
    }
    std::string where = line.substr(line.find_last_of(' ') + 1);
    // glibc's own source directories name the C library's frames (abort, raise, the
    // stack-protector report).
    for (const char *r : {"libsanitizer", "sysdeps", "csu/", "/usr/include", "libgcc", "libstdc++",
                          "nptl/", "stdlib/", "debug/", "string/", "libio/", "malloc/", "posix/",
                          "elf/"})
        if (where.find(r) != std::string::npos) return 0;
    return 1;
}

// First frame at or after line `from` outside the runtime: 1 ours, 2 the library, 0 none.
int first_owner(const std::vector<std::string> &lines, size_t from) {
    bool inStack = false;
    for (size_t i = from; i < lines.size(); i++) {
        const std::string &l = lines[i];
        size_t hash = l.find_first_not_of(' ');
        if (hash == std::string::npos || l[hash] != '#') {
            if (inStack) break;
            continue;
        }
        inStack = true;
        int owner = frame_owner(l);
        if (owner) return owner;
    }
    return 0;
}

Outcome classify_crash(const std::string &err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    int owner = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &l = lines[i];
        if (l.find("FAULT signal") != std::string::npos)
            return frame_owner(l) == 1 ? CRASH_OURS : CRASH_HDF4;
        // A library writing past a buffer of ours is our fault: look where it was made.
        if (l.find("allocated by thread") != std::string::npos ||
            l.find("is located in stack of thread") != std::string::npos) {
            if (first_owner(lines, i + 1) == 1) return CRASH_OURS;
        }
        if (!owner && (l.find("ERROR: AddressSanitizer") != std::string::npos ||
                       l.find("runtime error:") != std::string::npos ||
                       l.find("ERROR: UndefinedBehaviorSanitizer") != std::string::npos)) {
            owner = first_owner(lines, i + 1);
            if (!owner && l.find("runtime error:") != std::string::npos)
                owner = l.find(GRYVANE_SOURCE_DIR) != std::string::npos ? 1 : 2;
        }
    }
    return owner == 2 ? CRASH_HDF4 : CRASH_OURS;
}

struct Running {
    pid_t pid;
    size_t mutant;
    std::string file, out, err;
    std::chrono::steady_clock::time_point started;
    bool killed = false;
};

std::string self_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = '\0';
    return buf;
}

pid_t start_child(const std::string &exe, const Running &r, const std::string &home,
                  const char *mode = "--one") {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = open(r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || null < 0) _exit(120);
    dup2(null, 0), dup2(out, 1), dup2(err, 2);
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    unsetenv("DISPLAY");
    // Damaged sizes get null from the allocator instead of the machine's memory.
    setenv("ASAN_OPTIONS",
           "detect_leaks=0:handle_abort=1:allocator_may_return_null=1:max_allocation_size_mb=512",
           1);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 1);
    execl(exe.c_str(), exe.c_str(), mode, r.file.c_str(), (char *)nullptr);
    _exit(121);
}

// True when the library alone, making the calls our readers make, crashes (or hangs) on
// the mutant too.
bool library_crashes(const std::string &exe, const Running &r, const std::string &home,
                     double timeout) {
    Running probe = r;
    probe.out = r.file + ".lib.out";
    probe.err = r.file + ".lib.err";
    pid_t pid = start_child(exe, probe, home, "--library");
    int status = 0;
    auto started = std::chrono::steady_clock::now();
    bool killed = false;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (!killed && std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                               .count() > timeout) {
            kill(pid, SIGKILL);
            killed = true;
        }
        usleep(2000);
    }
    unlink(probe.out.c_str()), unlink(probe.err.c_str());
    return killed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

int run(size_t mutants, uint64_t seed, int jobs, double timeout, const std::string &keep,
        const std::vector<std::string> &extras) {
    const char *tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/gryvane-fuzz-XXXXXX";
    std::vector<char> dirName(base.begin(), base.end());
    dirName.push_back('\0');
    if (!mkdtemp(dirName.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string dir = dirName.data();
    std::string home = dir + "/home";
    mkdir(home.c_str(), 0700);
    std::vector<std::string> seeds;
    try {
        seeds = write_seeds(dir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "seeds: %s\n", e.what());
        return 2;
    }
    for (const auto &e : extras) {
        if (access(e.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "--extra %s: %s\n", e.c_str(), std::strerror(errno));
            return 2;
        }
        seeds.push_back(e);
    }
    std::vector<std::string> seedBytes;
    for (const auto &s : seeds) seedBytes.push_back(read_bytes(s));
    if (!keep.empty()) mkdir(keep.c_str(), 0755);

    std::mt19937_64 rng(seed);
    const std::string exe = self_path();
    size_t counts[OUTCOMES] = {};
    std::map<std::string, size_t> perSeed;
    std::vector<Running> running;
    size_t next = 0, done = 0;
    auto finish = [&](Running &r, int status) {
        Outcome o;
        if (r.killed) o = TIMEOUT;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            o = read_bytes(r.out).empty() ? CLEAN : MESSAGE;
        else o = classify_crash(read_bytes(r.err));
        if (o == CRASH_OURS && library_crashes(exe, r, home, timeout)) o = CRASH_HDF4;
        counts[o]++;
        // Crashes and hangs, wherever they are, are named and kept for replay: a command-file
        // run must survive the library's own crashes too.
        if (o == CRASH_OURS || o == CRASH_HDF4 || o == TIMEOUT) {
            const char *kind = o == TIMEOUT ? "timeout" : o == CRASH_HDF4 ? "hdf4crash" : "crash";
            std::fprintf(stderr, "mutant %zu: %s\n", r.mutant, kOutcomeNames[o]);
            if (!keep.empty()) {
                std::string kept = keep + "/" + kind + "-" + std::to_string(seed) + "-" +
                                   std::to_string(r.mutant);
                write_bytes(kept + ".hdf", read_bytes(r.file));
                write_bytes(kept + ".txt", read_bytes(r.err));
                std::fprintf(stderr, "mutant %zu kept as %s.hdf\n", r.mutant, kept.c_str());
            }
        }
        unlink(r.file.c_str()), unlink(r.out.c_str()), unlink(r.err.c_str());
        done++;
    };
    while (done < mutants) {
        while ((int)running.size() < jobs && next < mutants) {
            Running r;
            r.mutant = next;
            size_t s = (size_t)(rng() % seedBytes.size());
            r.file = dir + "/mutant-" + std::to_string(next) + ".hdf";
            r.out = r.file + ".out";
            r.err = r.file + ".err";
            write_bytes(r.file, mutate(seedBytes[s], rng));
            r.started = std::chrono::steady_clock::now();
            r.pid = start_child(exe, r, home);
            running.push_back(r);
            next++;
        }
        bool reaped = false;
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            pid_t p = waitpid(running[i].pid, &status, WNOHANG);
            if (p == running[i].pid) {
                finish(running[i], status);
                running.erase(running.begin() + (long)i);
                reaped = true;
                continue;
            }
            double age = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                       running[i].started).count();
            if (age > timeout && !running[i].killed) {
                kill(running[i].pid, SIGKILL);
                running[i].killed = true;
            }
            i++;
        }
        if (!reaped) usleep(2000);
    }
    std::printf("mutants: %zu (seed %llu, %s build)\n", mutants, (unsigned long long)seed,
                kSanitized ? "sanitizer" : "plain");
    for (int o = 0; o < OUTCOMES; o++) std::printf("%s: %zu\n", kOutcomeNames[o], counts[o]);
    // Leave nothing behind but what --keep asked for.
    for (const auto &s : seeds)
        if (s.rfind(dir, 0) == 0) unlink(s.c_str());
    rmdir(home.c_str());
    rmdir(dir.c_str());
    return counts[CRASH_OURS] ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    size_t mutants = 200;
    uint64_t seed = 1;
    int jobs = 2;
    double timeout = 10;
    std::string keep;
    std::vector<std::string> extras;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--one") return read_one(value());
        if (a == "--library") return read_library(value());
        if (a == "--mutants") mutants = std::strtoull(value(), nullptr, 10);
        else if (a == "--seed") seed = std::strtoull(value(), nullptr, 10);
        else if (a == "--jobs") jobs = std::max(1, std::atoi(value()));
        else if (a == "--timeout") timeout = std::atof(value());
        else if (a == "--keep") keep = value();
        else if (a == "--extra") extras.push_back(value());
        else {
            std::fprintf(stderr,
                         "usage: %s [--mutants N] [--seed S] [--jobs J] [--timeout SECONDS] "
                         "[--keep DIR] [--extra FILE]...\n",
                         argv[0]);
            return 2;
        }
    }
    return run(mutants, seed, jobs, timeout, keep, extras);
}
