// The update-program launcher: the embedded update program, written out, checked and
// started in a child process, and the small path library it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One compressed block of the embedded program.
struct UpdaterBlock {
    const unsigned char *data;
    uint32_t compressed;  // length of data
    uint32_t inflated;    // bytes it inflates to
};

// The embedded program: blocks in order, total inflated length and the SHA-256 of the
// whole program taken when it was packed.
struct UpdaterPayload {
    const UpdaterBlock *blocks;
    int count;
    uint64_t total;
    const char *sha256;
};
extern const UpdaterPayload UPDATER_PAYLOAD;

namespace gryvane {
class Sha256;
}

// Writes the update program and starts it; 0 when it started, -1 otherwise.
int run_updater(const char *product, const char *program);
// "Update Gryvane": run_updater("GRYVANE", argv0).
void Zel_UpdateGRYVANE();
// Writes the embedded program to a new file made from "/tmp/updaterXXXXXX" (or from the
// template already in `path`), executable by its owner only; the file's name is left in
// `path`. 0 on success; on any failure the file is removed and -1 returned.
int write_updater(char *path, size_t size);
// Inflates one block and writes it (and adds it to `digest`); 0 only when the block
// inflated to exactly `inflated` bytes and all of them were written.
int unziped_write_updater(int fd, const unsigned char *block, size_t inflated, size_t compressed,
                          gryvane::Sha256 *digest);
// Starts the written program with its path, the product, the installation directory and
// this process's number; removes it when it cannot be started. 0 when it started.
int exec_updater(const char *file, const char *product, const char *program);

namespace gryvane {
int write_payload(const UpdaterPayload &payload, char *path, size_t size);
// Installation directory handed to the update program: the program path's directory
// (found through PATH for a bare name), one level higher for "DRAVOST".
std::string updater_install_dir(const char *program, const char *product);
}  // namespace gryvane

// Path buffers of DIRM_SIZE bytes.
constexpr size_t DIRM_SIZE = 256;
void dirm_dup(const char *source, char *destination);
// Appends "/" (unless empty or already ending with it) and the name; -1 and the buffer
// unchanged when the result would not fit.
int dirm_cat_file(char *directory, const char *name);
int dirm_parent(char *path);
int dirm_rsplit(const char *path, int n, char *head, char *tail);
void dirm_full_from_path(char *program);
