// VERBOSE, SEND_SYSTEM and the commands that name the directories and the geolocation
// file of a run.
#include "batch/batch.h"

#include "app/app.h"
#include "hdf/hdf.h"
#include "proj/proj.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// Handles the commands that toggle verbose output, run a shell command, and set the directories
// and geolocation file of a run. A handler gets the rest of its command line and leaves its result
// in globals that later commands read. The directory handlers go through directory_argument, which
// parses the name and ends the run when it is unusable, so they store what it returns without
// testing it again. The geolocation file name takes the same parser but no such test.
extern char **environ;

namespace gryvane {
namespace {

// Reads the name of a directory command; when it is no directory (or does not fit where
// it goes), prints the command's error and ends the run. Returns it ending with "/".
std::string directory_argument(const char *rest, const char *command, size_t room = 0) {
    std::string name;
    get_directory_name(rest, name);
    std::string directory = name;
    if (directory.empty() || directory.back() != '/') directory.push_back('/');
    // A room of 0 sets no length limit. Otherwise the added slash and the final null must fit too:
    // with a room of 256, a 255-character result passes and a 256-character one is refused.
    if (!IsDirectory(name.c_str(), "") || (room && directory.size() >= room)) {
        printf("%s error unknown file!! (%s)\n", command,
               name.empty() ? "no directory name given" : name.c_str());
        HDF_exitquitNetERR();
    }
    return directory;
}

void run_shell(const char *command) {
    // Text still buffered here must go out first, or it would appear after the shell command's own
    // output.
    fflush(stdout);
    fflush(stderr);
    char shell[] = "/bin/sh";
    char flag[] = "-c";
    char *argv[] = {shell, flag, const_cast<char *>(command), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return;
    int status;
    // Waits for the shell to end, so later lines can use the files it made; only a wait
    // interrupted by a signal is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace
}  // namespace gryvane

// An unquoted name ends at the first space, so /data/my dir gives /data, while "/data/my dir" in
// quotes gives the whole name. Null or blank text gives an empty name, and a missing closing quote
// takes the rest of the line.
void get_directory_name(const char *rest, std::string &out) {
    const std::string r(rest ? rest : "");
    out.clear();
    size_t start = r.find_first_not_of(' ');
    if (start == std::string::npos) return;
    if (r[start] == '"') {
        size_t close = r.find('"', start + 1);
        out = r.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
        check_right_space(out);
        return;
    }
    size_t end = r.find(' ', start);
    out = r.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The last remaining character is kept even when it is a space.
void check_right_space(std::string &text) {
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
}

void Ftrdec_verbose(char *) {
    HDFVERBOSE = !HDFVERBOSE;
    if (HDFVERBOSE) printf("\nCommand-file interpreter (Gryvane (%s) driver)\n", GRYVANE_VERSION);
}

void Ftrdec_sendsystem(char *rest) {
    Ftr_flitG(rest);
    if (HDFVERBOSE) printf("\nsend_system \"%s\"\n", rest);
    // The command line is the user's own: it is the one text of a command file that a
    // shell sees, and nothing else is spliced into it.
    if (strlen(rest) >= 3) gryvane::run_shell(rest);
}

void Ftrdec_set_output_directory(char *rest) {
    OUTPUTDIRECT = gryvane::directory_argument(rest, "set_output_directory");
    if (HDFVERBOSE) printf("set_output_directory  \"%s\"\n", OUTPUTDIRECT.c_str());
}

void Ftrdec_set_home_directory(char *rest) {
    // The name goes into a fixed array, so its size is passed as the limit and a long name is
    // refused instead of cut.
    std::string name = gryvane::directory_argument(rest, "set_home_directory", sizeof dirHome);
    snprintf(dirHome, sizeof dirHome, "%s", name.c_str());
    snprintf(dirName, sizeof dirName, "%s", name.c_str());
    if (HDFVERBOSE) printf("set_home_directory  \"%s\"\n", name.c_str());
}

void Ftrdec_set_map_directory(char *rest) {
    std::string name = gryvane::directory_argument(rest, "set_map_directory");
    // MAPDIRECT owns a heap copy; the old one is freed only after the new name has passed its
    // test.
    free(MAPDIRECT);
    MAPDIRECT = strdup(name.c_str());
    if (HDFVERBOSE) printf("set_map_directory  \"%s\"\n", name.c_str());
}

void Ftrdec_set_tmp_directory(char *rest) {
    std::string name = gryvane::directory_argument(rest, "set_tmp_directory");
    free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup(name.c_str());
    if (HDFVERBOSE) printf("set_tmp_directory  \"%s\"\n", name.c_str());
}

void Ftrdec_set_input_directory(char *rest) {
    std::string name = gryvane::directory_argument(rest, "set_input_directory");
    // Each call adds a directory in the first free slot instead of replacing an earlier one.
    int slot = 0;
    while (slot < kAssocDirCount && ASSOCDIR[slot]) ++slot;
    if (slot == kAssocDirCount) {
        printf("set_input_directory error too many directories!! (%s)\n", name.c_str());
        HDF_exitquitNetERR();
    }
    ASSOCDIR[slot] = strdup(name.c_str());
    if (HDFVERBOSE) printf("set_input_directory \"%s\"\n", name.c_str());
}

void Ftrdec_set_geometry_file(char *rest) {
    // An empty argument clears the name.
    get_directory_name(rest, MISCFILES.geometryFile);
    if (HDFVERBOSE) printf("set_geometry_file  \"%s\"\n", MISCFILES.geometryFile.c_str());
}
