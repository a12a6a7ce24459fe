// The photometer browser's per-user directory "~/.Qimo/": start-up, the saved request
// inputs, the server and database choices.
#include "photometer/settings.h"

#include "app/app.h"
#include "app/state_file.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "photometer/browser.h"
#include "photometer/connection.h"
#include "photometer/measurements.h"
#include "photometer/photometer.h"
#include "photometer/sites.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Prepares the browser's per-user directory at start-up and keeps small settings files in it.
// init_defaults finds the home directory and fills COMPUTER first, because all file names are
// built from COMPUTER.user_dir; it then loads the server, database and request choices. The save
// functions write the same files in the layout the loaders expect, so each pair must change
// together.
BrowserPaths COMPUTER = {};
int DATABASETYPE = 0;

namespace {

// The directory already ends in a slash, and init_defaults must have set it before the first call.
std::string user_file(const char *name) { return std::string(COMPUTER.user_dir) + name; }

[[noreturn]] void cannot_create(const char *path) {
    std::printf("Can't create or open: %s\n", path);
    std::printf("You have to create a directory (.Qimo) under your $home\n");
    std::fflush(stdout);
    std::exit(-1);
}

bool opens_as_directory(const char *path) {
    // opendir follows symbolic links, so a link to a directory is accepted as well.
    DIR *d = opendir(path);
    if (!d) return false;
    closedir(d);
    return true;
}

// Opens or creates a directory of the browser; the program cannot go on without it.
void ensure_directory(const char *parent, const char *name, const char *path) {
    if (IsDirectory(parent, name) || opens_as_directory(path)) return;
    if (mkdir(path, 0755) != 0) cannot_create(path);
}

// The two configured server addresses: "SERVER_ADDRESSES", one "a.b.c.d[:port]" a line.
void load_server_addresses() {
    // Cleared first, so a missing file or a short one leaves the remaining addresses empty.
    SERVER.address[0][0] = SERVER.address[1][0] = '\0';
    FILE *f = gryvane::open_state_file(user_file("SERVER_ADDRESSES").c_str(), 4096);
    if (!f) return;
    char line[256];
    for (int k = 0; k < 2 && std::fgets(line, sizeof line, f); ++k)
        std::sscanf(line, "%63s", SERVER.address[k]);
    std::fclose(f);
}

void empty_ldiritems() {
    for (char *&item : LDIRITEMS) {
        // Items must come from malloc or strdup; free accepts the null ones.
        std::free(item);
        item = nullptr;
    }
}

}  // namespace

void set_QMIO_prog() {
    init_defaults();
    init_photo();
}

void init_defaults() {
    photo.site_name[0] = photo.date[0] = photo.calibration_date[0] = '\0';
    const char *home = std::getenv("HOME");
    if (!home) {
        // Without HOME the directory comes from the password database.
        struct passwd *pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
    }
    // "/.Qimo/" takes 7 characters and the terminating zero one more, hence 8. cannot_create does
    // not return, so `home` is valid and fits from here on.
    if (!home || std::strlen(home) + 8 > sizeof COMPUTER.user_dir)
        cannot_create(home ? home : "$HOME/.Qimo/");
    std::snprintf(COMPUTER.home_dir, sizeof COMPUTER.home_dir, "%s", home);
    std::snprintf(dirHome, sizeof dirHome, "%s", home);
    std::snprintf(COMPUTER.user_dir, sizeof COMPUTER.user_dir, "%s/.Qimo/", home);
    ensure_directory(COMPUTER.home_dir, ".Qimo", COMPUTER.user_dir);
    const std::string cache = std::string(COMPUTER.user_dir) + "/CACHE";
    // Needs the parent directory, so it comes after the call that ensures .Qimo.
    ensure_directory(COMPUTER.user_dir, "CACHE", cache.c_str());
    struct stat st;
    // The presence of the file is the setting; its content is not read. lstat does not follow
    // links, so a symbolic link counts as absent, in line with create_file_server.
    SERVER.choice = lstat(user_file("TWMB_SERVER").c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
    DATABASETYPE = 0;
    if (FILE *f = gryvane::open_state_file(user_file("DATABASETYPE").c_str(), 4096)) {
        // An unreadable number falls back to 0.
        if (std::fscanf(f, "%d", &DATABASETYPE) != 1) DATABASETYPE = 0;
        std::fclose(f);
    }
    load_server_addresses();
    load_file_defaults();
    swap_LANDMAP();
    LOGIN_STD[0] = '\0';
    empty_ldiritems();
}

void load_file_defaults() {
    FILE *f = gryvane::open_state_file(user_file("last_run").c_str(), 65536);
    if (!f) return;
    // Each field read replaces its value; a short or damaged file leaves the rest.
    int ints[3];
    // The values have no labels, so each group is read only if the one before it was complete;
    // otherwise later numbers would land in the wrong fields.
    const int gotInts = std::fscanf(f, "%d%d%d\n", &ints[0], &ints[1], &ints[2]);
    if (gotInts >= 1) INPUT.mode = ints[0];
    if (gotInts >= 2) INPUT.hour = ints[1];
    if (gotInts >= 3) INPUT.data_type = ints[2];
    float box[4];
    const int gotBox = gotInts == 3 ? std::fscanf(f, "%g%g%g%g\n", &box[0], &box[1], &box[2],
                                                  &box[3])
                                    : 0;
    float *fields[4] = {&INPUT.lat_from, &INPUT.lat_to, &INPUT.lon_from, &INPUT.lon_to};
    for (int k = 0; k < gotBox && k < 4; ++k) *fields[k] = box[k];
    int site = 0;
    if (gotBox == 4 && std::fscanf(f, "%d\n", &site) == 1) {
        INPUT.site_number = site;
        char date[32];
        if (std::fscanf(f, "%31s\n", date) == 1) {
            int day = -1, month = -1, year = -1;
            // Day, month and year with any single separator: "05/11/2003" gives 5, 11 and 2003.
            // Parts that are missing stay -1.
            std::sscanf(date, "%2d%*c%2d%*c%4d", &day, &month, &year);
            // If load_date turns the date down, both the date and the site name keep their former
            // values.
            if (load_date(0, day, month, year)) {
                std::snprintf(INPUT.date, sizeof INPUT.date, "%s", date);
                char name[4096];
                if (std::fscanf(f, "%4095s\n", name) == 1) {
                    // INPUT owns its name, so the old copy is released before the new one is
                    // stored. The name is read as one word and ends at the first blank.
                    std::free(INPUT.site_name);
                    INPUT.site_name = strdup(name);
                }
            }
        }
    }
    std::fclose(f);
}

void save_file_defaults() {
    char content[8192];
    // The order must match load_file_defaults. %g keeps six significant digits, so 45.12345 comes
    // back as 45.1235 or its nearest neighbour, and the name is cut to the 4095 characters the
    // loader can take.
    std::snprintf(content, sizeof content, " %d %d %d\n %g %g %g %g\n %d\n%s\n%.4095s\n",
                  INPUT.mode, INPUT.hour, INPUT.data_type, double(INPUT.lat_from),
                  double(INPUT.lat_to), double(INPUT.lon_from), double(INPUT.lon_to),
                  INPUT.site_number, INPUT.date, INPUT.site_name ? INPUT.site_name : "");
    gryvane::write_settings_file(user_file("last_run").c_str(), content, std::strlen(content));
}

void gryvane::save_database_type() {
    char content[32];
    // init_defaults reads this number back at the next start.
    std::snprintf(content, sizeof content, "%d", DATABASETYPE);
    write_settings_file(user_file("DATABASETYPE").c_str(), content, std::strlen(content));
}

void create_file_server() {
    const std::string path = user_file("TWMB_SERVER");
    if (SERVER.choice == 1) {
        // Never made through a link: it would create or touch a file elsewhere.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat st;
        // O_NOFOLLOW makes open fail with ELOOP on a symbolic link; that case is reported below as
        // not a regular file rather than as a write error.
        if (fd < 0 && errno != ELOOP)
            std::printf("Unable to write %s: %s\n", path.c_str(), std::strerror(errno));
        else if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            std::printf("Not a regular file, ignored: %s\n", path.c_str());
        if (fd >= 0) close(fd);
    } else {
        // Removes the name itself, even if it is a link, and not the link's target. A file that is
        // already absent needs no message.
        unlink(path.c_str());
    }
}
