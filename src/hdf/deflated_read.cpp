// The library inflates a compressed data set through its own buffers a band at a time,
// at a third of the speed of a whole-buffer inflate; a grid tile spends most of its read
// there. The stream's place in the file is public (SDgetdatainfo), so a data set that is
// one deflate stream is inflated here in one call and put into the machine's byte order.
#include "hdf/deflated_read.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/whole_io.h"

// Public in the library, declared by its headers only under a build switch.
extern "C" intn SDgetdatainfo(int32 sdsid, int32 *chk_coord, uintn start_block, uintn info_count,
                              int32 *offsetarray, int32 *lengtharray);

namespace hdf_sd {
namespace {

// Bytes per value of the plain file types the library reads by a byte swap at most; 0 for
// the others (native, custom).
int plain_bytes(int32 type) {
    switch (type & ~DFNT_LITEND) {
        case DFNT_CHAR8: case DFNT_UCHAR8: case DFNT_INT8: case DFNT_UINT8: return 1;
        case DFNT_INT16: case DFNT_UINT16: return 2;
        case DFNT_INT32: case DFNT_UINT32: case DFNT_FLOAT32: return 4;
        case DFNT_INT64: case DFNT_UINT64: case DFNT_FLOAT64: return 8;
        default: return 0;
    }
}

// Reverses the bytes of each of `count` values of type T (2, 4 or 8 bytes) in place.
template <typename T>
void swap_each(void *data, size_t count) {
    T *v = static_cast<T *>(data);
    for (size_t i = 0; i < count; i++) {
        if constexpr (sizeof(T) == 2) v[i] = __builtin_bswap16(v[i]);
        if constexpr (sizeof(T) == 4) v[i] = __builtin_bswap32(v[i]);
        if constexpr (sizeof(T) == 8) v[i] = __builtin_bswap64(v[i]);
    }
}

bool stored_big_endian(int32 type) { return (type & DFNT_LITEND) == 0; }

// The file's name as the library holds it.
std::string file_name(int32 sd) {
    uint16 length = 0;
    if (SDgetnamelen(sd, &length) == FAIL || length == 0) return {};
    std::string name((size_t)length + 1, '\0');
    if (SDgetfilename(sd, &name[0]) == FAIL) return {};
    name.resize(std::char_traits<char>::length(name.c_str()));
    return name;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

bool read_whole_deflated(int32 sd, int32 sds, const Description &d, void *out, size_t bytes) {
    const int size = plain_bytes(d.type);
    if (size < 1 || bytes == 0 || bytes % (size_t)size != 0) return false;
    if (!stored_whole_as(sds, COMP_CODE_DEFLATE)) return false;
    int32 offset = 0, length = 0;
    if (SDgetdatainfo(sds, nullptr, 0, 1, &offset, &length) != 1 || offset < 0 || length <= 0)
        return false;
    const std::string name = file_name(sd);
    if (name.empty()) return false;
    const Fd file{open(name.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (off_t)offset + (off_t)length > st.st_size)
        return false;
    std::unique_ptr<unsigned char, decltype(&std::free)> stream(
        static_cast<unsigned char *>(std::malloc((size_t)length)), &std::free);
    if (!stream) return false;
    if (!gryvane::pread_fully(file.fd, stream.get(), (size_t)length, (off_t)offset)) return false;
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    size_t produced = 0;
    if (!inflater ||
        libdeflate_zlib_decompress(inflater.get(), stream.get(), (size_t)length, out, bytes, &produced) !=
            LIBDEFLATE_SUCCESS ||
        produced != bytes)
        return false;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const bool swap = stored_big_endian(d.type);
#else
    const bool swap = !stored_big_endian(d.type);
#endif
    if (swap) {
        const size_t count = bytes / (size_t)size;
        if (size == 2) swap_each<uint16_t>(out, count);
        if (size == 4) swap_each<uint32_t>(out, count);
        if (size == 8) swap_each<uint64_t>(out, count);
    }
    return true;
}

}  // namespace hdf_sd
