// Temporary output files beside their target.
#include "export/temp_output.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace gryvane::exportio {

bool open_beside(const std::string &path, TempOutput &t) {
    const size_t slash = path.rfind('/');
    std::string tmpl = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                       ".gryvane-out.XXXXXX";
    t.fd = mkstemp(&tmpl[0]);
    if (t.fd < 0) {
        t.tmp.clear();
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(t.fd, 0666 & ~mask);
    t.tmp = tmpl;
    return true;
}

bool commit(TempOutput &t, const std::string &path) {
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
    if (t.tmp.empty()) return false;
    const bool ok = std::rename(t.tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(t.tmp.c_str());
    t.tmp.clear();
    return ok;
}

void discard(TempOutput &t) {
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
    if (!t.tmp.empty()) unlink(t.tmp.c_str());
    t.tmp.clear();
}

}  // namespace gryvane::exportio
