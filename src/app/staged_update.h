// An output file changed in a copy beside it and put in place by a rename once the change
// is whole, so that a stop, a full disk or a refusal halfway leaves the file as it was
// and never a half-written file under its name.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace gryvane {

// A directory by its device and inode.
struct DirKey {
    unsigned long long dev = 0, ino = 0;
    bool operator==(const DirKey &o) const { return dev == o.dev && ino == o.ino; }
};

class StagedUpdate {
public:
    // Copies `path` (when it exists) to a temporary name in its directory; a stop by signal
    // removes the copy. While the update lives, staged_name(path) gives the copy's name and
    // the run holds an advisory lock on the directory: another run's update there waits.
    explicit StagedUpdate(const std::string &path);
    // Not committed: the copy is removed and the file stays as it was.
    ~StagedUpdate();
    StagedUpdate(const StagedUpdate &) = delete;
    StagedUpdate &operator=(const StagedUpdate &) = delete;

    // False (with reason()) when no copy could be made.
    bool ready() const { return !tmp_.empty(); }
    // Whether the file existed when the update began.
    bool existed() const { return existed_; }
    const std::string &name() const { return tmp_; }
    const std::string &target() const { return path_; }
    const std::string &reason() const { return reason_; }
    // Renames the copy over the file; false (with reason()) when it cannot, the copy removed.
    bool commit();

private:
    std::string path_, dir_, tmp_, reason_;
    DirKey dirKey_;
    bool existed_ = false;
    int stopSlot_ = -1;
};

// The files of one update (a mosaic granule's planes and log) staged together and put in
// place together once every one is whole.
class StagedGroup {
public:
    // Stages `path`; false (the failure reported against it) when no copy could be made.
    bool add(const std::string &path);
    // Renames every copy over its file; false (reported) at the first that cannot be.
    bool commit();
    size_t size() const { return files_.size(); }
    const StagedUpdate &file(size_t i) const { return *files_[i]; }

private:
    std::vector<std::unique_ptr<StagedUpdate>> files_;
};

// A text file written through a staged copy: appended to (the copy starts as the file
// was) or, `fresh`, written anew. A FIFO, a device or a link at the path is refused without
// waiting on it; finish() puts the whole file in place, and a text not finished leaves the
// file as it was.
class StagedText {
public:
    StagedText(const std::string &path, bool fresh);
    ~StagedText();
    StagedText(const StagedText &) = delete;
    StagedText &operator=(const StagedText &) = delete;
    // Null when refused or no copy could be made (reason()).
    FILE *file() const { return file_; }
    // Closes and renames the copy over the file; false (with reason()) when a write or the
    // rename failed.
    bool finish();
    const std::string &reason() const { return reason_; }

private:
    StagedUpdate update_;
    FILE *file_ = nullptr;
    std::string reason_;
};

// The name under which `path` is written while a StagedUpdate of it lives, else `path`.
const char *staged_name(const char *path);
std::string staged_name(const std::string &path);

}  // namespace gryvane
