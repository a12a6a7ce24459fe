// Shared globals of the application shell and the small system wrappers.
#include "app/app.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds the program-wide globals with the values they have until start-up or the user's options
// change them, together with small helpers around system calls. The helpers neither read nor write
// these globals and do not call each other. Those that can fail say so in the return value, such
// as -1 from FSTAT and NSTAT or null from STRCASESTR.
float WIDGET_ZOOM_X = 1.0f;
float WIDGET_ZOOM_Y = 1.0f;
int WIDGET_ZOOM = 100;
int WIDGET_MARGIN = 2;

int NODISPLAY = 0;
int NODISPLAYFROMNET = 0;
int JUSTALIST = 0;

char *argv0 = nullptr;
char dirHome[340] = "";
char DRAVOSTHome[340] = "";
char *LOGINNAME = nullptr;
char *MAPDIRECT = nullptr;
char SATELLITE[64] = "MODIS";
char text[4096];

TempFileNames MISCFILES = {};

const char GRYVANE_VERSION[8] = "9.6BETA";
const char GRYVANE_DATE_EN[11] = "06/26/2008";
const char GRYVANE_DATE_FR[11] = "26/06/2008";

int frenchmanual = 0;
char SIGNATURE[256] = "(V.X.N. Computer Team)";

// A found name lies in storage that getpwuid owns and a later password lookup may overwrite, so
// copy it to keep it.
char *GETLOGIN() {
    struct passwd *pw = getpwuid(getuid());
    static char unknown[] = "";
    return pw && pw->pw_name ? pw->pw_name : unknown;
}

// Combined masks count too: 1280 (1024 + 256) is above 500 and gives 1 here, while
// ISLEFTHANDBUTTON gives 0 for it.
int ISRIGHTHANDBUTTON(unsigned int mask) {
    if (mask == 0) return 0;
    if (mask == 1024) return 1;
    return (mask != 256 && mask != 512 && mask != 768 && mask > 500) ? 1 : 0;
}

int ISLEFTHANDBUTTON(unsigned int mask) {
    if (mask == 0) return 0;
    if (mask == 256) return 1;
    return (mask != 512 && mask != 1024 && mask < 500) ? 1 : 0;
}

int ISNOTLEFTNOTRIGHT(unsigned int mask) { return (mask == 256 || mask == 1024) ? 0 : 1; }

float RAND() { return float(double(rand()) / 2147483647.0); }

void GET_DATE(char *buffer) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char full[64];
    snprintf(full, sizeof full, "%2.2d/%2.2d/%4.4d %2.2d:%2.2d:%2.2d", t.tm_mon + 1, t.tm_mday,
             t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    // "MM/DD/YYYY hh:mm:ss" is 19 characters; callers give 20.
    memcpy(buffer, full, 19);
    buffer[19] = '\0';
}

uint32_t INET_ADDR(const char *address) {
    in_addr_t a = inet_addr(address);
    if (a != INADDR_NONE) return a;
    char copy[65];
    // The second try rereads each part as decimal. inet_addr takes a leading zero as octal and so
    // rejects a part such as "009", which %d reads as 9.
    snprintf(copy, sizeof copy, "%s", address);
    for (char *p = copy; *p; ++p)
        if (*p == '.') *p = ' ';
    int b[4] = {0, 0, 0, 0};
    sscanf(copy, "%d %d %d %d", &b[0], &b[1], &b[2], &b[3]);
    char again[64];
    snprintf(again, sizeof again, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return inet_addr(again);
}

int64_t FSTAT(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

int NSTAT(const char *path, long *accessed) {
    *accessed = 0;
    int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0) *accessed = long(st.st_atime);
    close(fd);
    return 1;
}

// The result points into haystack; an empty pattern matches at its start.
const char *STRCASESTR(const char *haystack, const char *pattern) {
    size_t n = strlen(haystack), m = strlen(pattern);
    if (m > n) return nullptr;
    for (size_t i = 0; i + m <= n; ++i)
        if (strncasecmp(haystack + i, pattern, m) == 0) return haystack + i;
    return nullptr;
}
