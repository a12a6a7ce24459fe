// Baseline JPEG files from interleaved RGB rows.
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "export/export.h"
#include "export/temp_output.h"

namespace {

// The one compression record, reused by every call.
jpeg_compress_struct cinfo;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf back;
};

// A library error is reported and unwinds to the writer instead of ending the process.
[[noreturn]] void error_exit(j_common_ptr info) {
    ErrorManager *e = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->output_message)(info);
    std::longjmp(e->back, 1);
}

struct Job {
    FILE *out;
    int quality, height, width;
    const unsigned char *pixels;
};

// 1 once the image is compressed into job.out; 0 after a library error.
int encode(const Job &job) {
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = error_exit;
    if (setjmp(err.back)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, job.out);
    cinfo.image_width = JDIMENSION(job.width);
    cinfo.image_height = JDIMENSION(job.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(job.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job.pixels + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

}  // namespace

int write_JPEG_file(const char *path, int quality, int height, int width, int, int,
                    const unsigned char *pixels) {
    if (quality == 0) quality = 75;
    gryvane::exportio::TempOutput tmp;
    if (!gryvane::exportio::open_beside(path, tmp)) return 0;
    FILE *out = fdopen(tmp.fd, "wb");
    if (!out) {
        gryvane::exportio::discard(tmp, std::strerror(errno));
        return 0;
    }
    tmp.fd = -1;  // the stream owns it now
    const int encoded = encode(Job{out, quality, height, width, pixels});
    const bool written = !std::ferror(out);
    const int closeError = std::fclose(out) == 0 ? 0 : errno;
    if (!encoded) {
        gryvane::exportio::discard(tmp, width > 65500 || height > 65500
                                            ? "JPEG images are at most 65500 pixels a side"
                                            : "the JPEG compression failed");
        return 0;
    }
    if (!written || closeError) {
        gryvane::exportio::discard(tmp, std::strerror(closeError ? closeError : EIO));
        return 0;
    }
    return gryvane::exportio::commit(tmp, path) ? 1 : 0;
}
