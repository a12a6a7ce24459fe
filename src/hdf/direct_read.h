// Direct readers that leave the picture on show alone: values along one dimension for
// curve plots, full-resolution slices for exports with a whole-data-set cache, and the
// test that sends Vdata and compact entries to their own readers.
#pragma once

#include <cstddef>
#include <cstdint>

// The data set last read with the cache on: its file, its name and, once a whole
// three-dimensional data set has been read, its contents.
struct DirectImageCache {
    char *name;
    void *contents;
    char *path;
};
extern DirectImageCache HDFGETIMAGESIMPLE2;

// Name of the data set queried last by the readers.
extern char labelhdf[1024];

// Values along `dimension` of content entry `entry`, every other dimension at its 1-based
// index in `indexes` (six entries); *count values in a new *buffer. nameOut receives the
// data set's name, cut to nameSize - 1 characters. 1 read, 0 not.
int HDFgetimagesimpleplot(const char *fileName, int32_t *numberTypeOut, void **bufferInOut,
                          int32_t entry, const int32_t *indexes, int32_t dimension,
                          int32_t *countOut, char *nameOut, size_t nameSize);
// Full-resolution slice of entry `entry`, every other dimension at its 0-based start in
// `starts` (six entries), in the file's order of the two picture dimensions; the caller
// frees *bufferOut. 1 read, 0 not.
int HDFgetimagesimple2(const char *fileName, int32_t *numberTypeOut, int32_t *bytesOut,
                       void **bufferOut, int32_t entry, const int32_t *starts,
                       int32_t widthDimension, int32_t heightDimension,
                       int32_t layerDimension, int useCache);
// Forgets the cached data set.
void HDFgetSDSdirectimageClear();
// 1 when the entry is a Vdata or compact-storage entry that its own reader has taken
// into IMAGE, else 0.
int HDFgetimagesimple3(const char *fileName, int32_t entry);
