#include "hdf_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "imageview/imageview.h"

namespace hdf_test {

void HdfTest::SetUp() {
    SDEND_ALL();
    clear_HDFinfo();
    init_HDFFILE();
    INDEX = SliceSelection{};
    HDF_MEMORY_LIMITS = {0, 0};
    CONVERT.mask_detection = 0;
    JUSTALIST = 0;
    NODISPLAY = 0;
}

void HdfTest::TearDown() {
    SDEND_ALL();
    clear_HDFinfo();
    clear_annot();
    HDF_MEMORY_LIMITS = {0, 0};
}

std::string HdfTest::path(const std::string &name) { return gryvane_test::work_dir() + "/" + name; }

std::vector<std::string> HdfTest::lines() {
    std::vector<std::string> out;
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) out.push_back(HDFFILE.line[i]);
    return out;
}

std::string run_forked(const std::function<void()> &body, int *status) {
    std::string out = gryvane_test::tmp_dir() + "/forked-stdout";
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(99);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return gryvane_test::read_file(out);
}

int entry_of(const std::string &file, const std::string &name) {
    if (HDFinfo(file.c_str()) != 1) return -1;
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
        if (HDFFILE.kind[i] != KIND_SDS) continue;
        std::string line = HDFFILE.line[i];
        size_t close = line.find(") ");
        if (close != std::string::npos && line.substr(close + 2) == name) return i;
    }
    return -1;
}

}  // namespace hdf_test
