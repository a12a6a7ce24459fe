// The photometer browser without display: arguments, command files of requests, the who-is
// and statistics requests, and the signals that end the mode.
#include "photometer/standalone.h"

#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/connection.h"
#include "photometer/frame.h"
#include "photometer/photometer.h"
#include "photometer/results.h"
#include "photometer/settings.h"
#include "photometer/sites.h"

#include "app/app.h"
#include "app/forms.h"
#include "plot/plot.h"

#include <X11/Xresource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Runs photometer requests without a window. Qimo_analargs turns the arguments into settings, and
// NoDisplayMode then runs the modes they ask for. A command file is read twice, first to find its
// server and then to carry out its lines in order. Signals are caught by a handler that prints an
// exit line and records the first one in `caught`, which CheckSignal looks at between requests.
// Failures to connect or to read the arguments end the process with a negative status, without the
// exit sequence.
volatile sig_atomic_t caught = 0;

// Returns string literals only, so the signal handler can call it without allocating.
const char *signal_message(int signal) {
    switch (signal) {
    case SIGHUP: return "(SIGHUP) hangup, generated when terminal disconnects\n";
    case SIGINT: return "(SIGINT) interrupt, generated from term special char\n";
    case SIGQUIT: return "(SIGQUIT) quit, generated from terminal special char\n";
    case SIGABRT: return "(SIGABRT) abort process\n";
    case SIGFPE: return "(SIGFPE) floating point exception\n";
    case SIGBUS: return "(SIGBUS) bus error \n";
    case SIGSEGV: return "(SIGSEGV) segmentation violation\n";
    case SIGILL: return "On (SIGILL) Illegal instruction\n";
    default: return "On unknown signal \n";
    }
}

// "Qimo : EXIT 255 - <message>", the status the stop ends with, with write(2) only: the
// handler may run inside stdio.
void write_exit_line(int signal) {
    // The size less one keeps the terminating zero out of the output.
    const char head[] = "Qimo : EXIT 255 - ";
    const char *message = signal_message(signal);
    ssize_t ignored = write(STDOUT_FILENO, head, sizeof head - 1);
    ignored = write(STDOUT_FILENO, message, std::strlen(message));
    (void)ignored;
}

void on_signal(int signal) {
    // Only the first signal counts; later ones return here, so the exit line is printed once and
    // `caught` keeps its value.
    if (caught) return;
    caught = signal;
    write_exit_line(signal);
    // After these the process cannot go on safely: no exit sequence.
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT) _exit(255);
}

[[noreturn]] void fail(const char *message) {
    std::printf("%s", message);
    std::fflush(stdout);
    // The shell sees -1 as status 255, since only the low eight bits are passed on.
    std::exit(-1);
}

// The first word of a line and whether it begins with a keyword (case ignored).
bool keyword(const char *line, int first, const char *word) {
    // This is a prefix test at the start of the word: "LISTS" matches LIST, but UNSETKURVEX does
    // not match SETKURVEX.
    return strncasecmp(line + first, word, std::strlen(word)) == 0;
}

// The text after the first word of a line.
const char *after_word(const char *line, int first) {
    // Only a blank or the end of the string stops the word; the result starts at that character,
    // and the scans that follow skip leading blanks.
    const char *p = line + first;
    while (*p && *p != ' ') ++p;
    return p;
}

bool date_parts(const char *text, int *day, int *month, int *year) {
    *day = *month = *year = -1;
    std::sscanf(text, "%2d%*c%2d%*c%4d", day, month, year);
    // Only day and month are checked, and only by range: "15/13/2001" fails and "31/02/2001"
    // passes. A part that does not convert stays -1, which also fails for day or month.
    return *day >= 1 && *day <= 31 && *month >= 1 && *month <= 12;
}

void print_site_table(const char *date) {
    std::printf("\n ====================================    %s   ====================================\n", date);
    std::printf(" no          name         (Latitude , Longitude, Altitude) [waves_nb measures_nb alm_nb polar_nb]\n");
    // The first null name ends the used entries, as in photometer_count.
    for (int k = 0; k < PHOTOMETER_SITES && photometers[k].name; ++k) {
        const PhotometerSite &s = photometers[k];
        if (s.polar_nb)
            std::printf("%4d  %17s   (%8.3f , %8.3f, %4.0fm)     [%8d %11d %6d %8d]", s.no, s.name, double(s.latitude),
                        double(s.longitude), double(s.altitude), s.waves_nb, s.measures_nb, s.alm_nb, s.polar_nb);
        else
            std::printf("%4d  %17s   (%8.3f , %8.3f, %4.0fm)     [%8d %11d %6d]         ", s.no, s.name,
                        double(s.latitude), double(s.longitude), double(s.altitude), s.waves_nb, s.measures_nb,
                        s.alm_nb);
        std::printf(" [");
        for (int v = 0; v < 24; ++v) std::printf("%2d", int(s.values24[v]));
        std::printf("]\n");
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Reads the next line that carries something; false at the end of the file.
bool next_line(FILE *f, char *line, size_t size, int *first) {
    for (;;) {
        const int end = photometer::Ftr_get_line(f, line, size);
        const bool carries = photometer::Ftrno_blk(first, line) == 1;
        // A last line without a newline arrives together with the end mark, so it is still handed
        // out if it has at least two characters.
        if (end == -1) return carries && std::strlen(line) >= 2;
        if (carries) return true;
    }
}

}  // namespace

namespace photometer {

// The option is matched as a prefix, so both "-dirout" and "-dir out" give the value "out". A
// missing value ends the process instead of returning. An integer value goes through atoi, so text
// that is not a number gives 0.
void ParseArgs(int index, const char *option, char *text, size_t textSize, int kind, int *found, int *number,
               char **argv, int argc, int *consumed) {
    *found = 0;
    *consumed = 0;
    const char *arg = argv[index];
    const size_t n = std::strlen(option);
    if (strncasecmp(arg, option, n) != 0) return;
    *found = 1;
    // A switch has no value, so `consumed` stays 0 and the next argument is read on its own.
    if (kind == 1) return;
    const char *value = arg + n;
    if (!*value) {
        if (index + 1 >= argc) {
            std::printf("Missing parameter %s\n", arg);
            fail("Missing parameter\n");
        }
        value = argv[index + 1];
    }
    // The following argument is consumed whichever form matched.
    if (index + 1 < argc) *consumed = 1;
    if (kind == 2 && text) std::snprintf(text, textSize, "%s", value);
    if (kind == 3 && number) *number = std::atoi(value);
}

void CollectSignals() {
    // Cleared before the handlers are installed, so a signal from an earlier run does not end this
    // one.
    caught = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocked read returns and the mode checks the flag
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGILL}) sigaction(s, &action, nullptr);
}

void CheckSignal(int) {
    if (!caught) return;
    // No message is passed, because the handler has already printed the exit line.
    ExitSignal(nullptr, 255);
}

[[noreturn]] void ExitSignal(const char *message, int status) {
    if (message) {
        std::printf("%s", message);
        std::fflush(stdout);
    }
    // A negative status ends through exit, which flushes stdio and runs the atexit handlers.
    if (status < 0) std::exit(status);
    Qimo_exitquit();
    // _exit skips the stdio flush, so output still buffered after the exit sequence would be lost
    // without this.
    std::fflush(stdout);
    _exit(status);
}

int get_more_defaults() {
    if (!display) return 0;
    char *type = nullptr;
    XrmValue value{};
    XrmDatabase db = XrmGetDatabase(display);
    if (!db || !XrmGetResource(db, "Qimo.zoom", "Qimo.Zoom", &type, &value) || !value.addr) return 0;
    const int zoom = std::atoi(value.addr);
    // The resource applies only while the zoom is still 100, so a different zoom set earlier, for
    // instance by -zoom, wins. A value of 150 gives factors of 1.5. The return is 1 even when the
    // value is not applied.
    if (zoom != 100 && zoom > 0 && WIDGET_ZOOM == 100) {
        WIDGET_ZOOM = zoom;
        WIDGET_ZOOM_X = WIDGET_ZOOM_Y = float(zoom) / 100.0f;
        if (zoom <= 89) WIDGET_MARGIN = 0;
    }
    return 1;
}

}  // namespace photometer

// Options are tried before words, and an argument that is neither must be a file that opens.
// Without such a file the process ends, so a mistyped option stops the run.
int Qimo_analargs(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        int found = 0, number = 0, consumed = 0;
        photometer::ParseArgs(i, "-dir", OUTPUTDIR, sizeof OUTPUTDIR, 2, &found, &number, argv, argc, &consumed);
        if (found) {
            i += consumed;
            continue;
        }
        photometer::ParseArgs(i, "-zoom", nullptr, 0, 3, &found, &number, argv, argc, &consumed);
        if (found) {
            WIDGET_ZOOM = number;
            WIDGET_ZOOM_X = WIDGET_ZOOM_Y = float(number) / 100.0f;
            if (number < 90) WIDGET_MARGIN = 0;
            i += consumed;
            continue;
        }
        char user[512] = "";
        photometer::ParseArgs(i, "-USER", user, sizeof user, 2, &found, &number, argv, argc, &consumed);
        if (found) {
            // A name longer than 126 characters is ignored and LOGIN_STD keeps its former value.
            if (std::strlen(user) <= 126) std::snprintf(LOGIN_STD, sizeof LOGIN_STD, "%s", user);
            i += consumed;
            continue;
        }
        const char *a = argv[i];
        // The whole argument must match, with or without one leading dash: "stat2" and "-STAT2"
        // are the same.
        auto word = [&](const char *w) { return strcasecmp(a, w) == 0 || (a[0] == '-' && strcasecmp(a + 1, w) == 0); };
        if (word("STAT1") || word("STAT2")) {
            PARAM.stat_mode = 1;
            SERVER.choice = word("STAT2") ? 1 : 0;
        } else if (word("WHOIS1") || word("WHOIS2")) {
            PARAM.whois_mode = 1;
            SERVER.choice = word("WHOIS2") ? 1 : 0;
        } else {
            // Opened only to prove that it can be read; NoDisplayModeFile opens it again.
            FILE *f = std::fopen(a, "r");
            if (!f) {
                std::printf("Unkown parameter or file|| %s\n", a);
                std::fflush(stdout);
                std::exit(-1);
            }
            std::fclose(f);
            // With several files on the command line only the last is kept.
            std::free(PARAM.command_file);
            PARAM.command_file = strdup(a);
        }
        // Reached only by a STAT, WHOIS or file argument; -dir, -zoom and -USER leave through
        // `continue` and do not switch the display off.
        qimo::NODISPLAY = 1;
    }
    return 1;
}

void select_base(const char *text) {
    char word[256] = "";
    std::sscanf(text, "%255s", word);
    // An empty or unknown word therefore selects type 0. The lengths make the tests prefix tests,
    // so "QualityAssuredData" gives 2.
    DATABASETYPE = 0;
    if (strncasecmp(word, "REALTIMECLOUDSCREENEDDATA", 25) == 0) DATABASETYPE = 1;
    else if (strncasecmp(word, "QUALITYASSURED", 14) == 0) DATABASETYPE = 2;
}

void NoDisplayModeWho() {
    photometer::CollectSignals();
    if (connect_to_daemon(505) != 1) photometer::ExitSignal(" Sorry Server is down!! Try later...\n", -1);
    Qimo_exitquit();
}

void NoDisplayModeStat() {
    photometer::CollectSignals();
    if (!QIMOconnectTO(SERVER.choice)) photometer::ExitSignal(" Sorry Server is down!! Try later...\n", -1);
    if (!connect_to_extract()) photometer::ExitSignal("Connection error!\n", -1);
    TrameRecord frame;
    init_trame(&frame);
    frame.command = 500;
    // Reached only when both connection steps have succeeded, since either failure ends the
    // process.
    send_trame(client_exchange.socket, &frame);
    get_ack();
    Qimo_exitquit();
}

void NoDisplayModeFile() {
    photometer::CollectSignals();
    char line[1024];
    INPUT.data_type = 10;
    FILE *f = std::fopen(PARAM.command_file, "r");
    if (!f) {
        std::printf("Unkown parameter or file|| %s\n", PARAM.command_file);
        std::fflush(stdout);
        std::exit(-1);
    }
    int server = -1, first = 0;
    // The first pass looks for the server alone, because the connection must stand before any
    // request is sent, wherever the SERVER line is in the file.
    while (next_line(f, line, sizeof line, &first)) {
        // Only the first SERVER line counts; later ones are not even checked for a known name.
        if (!keyword(line, first, "SERVER") || server >= 0) continue;
        char word[256] = "";
        std::sscanf(after_word(line, first), "%255s", word);
        if (strncasecmp(word, "VXN", 3) == 0) server = 0;
        else if (strncasecmp(word, "PELKARN", 7) == 0) server = 1;
        else {
            std::printf("Unknown option !!! : SERVER %s \n", word);
            std::fflush(stdout);
            std::exit(-1);
        }
    }
    if (server < 0) server = 0;
    if (!QIMOconnectTO(server)) {
        std::printf("Unable to get the selected server switch to the other!\n");
        std::fflush(stdout);
        // The servers are numbered 0 and 1, so 1 - server is the other one.
        if (!QIMOconnectTO(1 - server)) photometer::ExitSignal(" Sorry both servers are down!! Try later...\n", -1);
    }
    std::rewind(f);
    while (next_line(f, line, sizeof line, &first)) {
        // A signal caught during a request takes effect here, before the next line is carried out.
        photometer::CheckSignal(0);
        const char *rest = after_word(line, first);
        if (keyword(line, first, "SERVER")) continue;
        if (keyword(line, first, "PHOTOMETER")) {
            // The preset -8421 shows afterwards whether a number was read at all.
            int number = -8421, hour = 0;
            char name[256] = "", date[256] = "";
            // "PHOTOMETER 12 Site 05/03/2004 10" gives number 12, name "Site", the date and hour
            // 10. The hour may be left out and is then 0.
            std::sscanf(rest, "%d%255s%255s%d", &number, name, date, &hour);
            if (hour < 0) hour = 0;
            if (number == -8421 || std::strlen(date) <= 3 || !name[0]) {
                std::string message = "Data format error! " + std::string(line + first) + "\n";
                dump_text(message.c_str());
            } else {
                int day, month, year;
                date_parts(date, &day, &month, &year);
                if (load_INPUT(0, day, month, year, hour, 0, 0, 0, 0, number, name))
                    get_data_from_network(number, hour, date, name);
            }
        }
        if (keyword(line, first, "AREA")) {
            float latFrom = 0, latTo = 0, lonFrom = 0, lonTo = 0;
            int hour = 0;
            char date[256] = "";
            // The order is both latitudes, both longitudes, date, hour, as in "AREA 40 50 -5 10
            // 05/03/2004 12".
            std::sscanf(rest, "%g%g%g%g%255s%d", &latFrom, &latTo, &lonFrom, &lonTo, date, &hour);
            if (hour < 0) hour = 0;
            int day, month, year;
            // A coordinate that does not convert stops the scan before the date, which then stays
            // empty, so this test reports that error too.
            if (!date_parts(date, &day, &month, &year)) {
                std::string message = "Data format error! " + std::string(line + first) + "\n";
                dump_text(message.c_str());
            } else if (load_INPUT(1, day, month, year, hour, latFrom, latTo, lonFrom, lonTo, -1, nullptr)) {
                QIMO_ShowPhotActionAreaSTART(hour, day, month, year, latFrom, latTo, lonFrom, lonTo, 0);
            }
        }
        if (keyword(line, first, "LIST")) {
            char date[256] = "";
            std::sscanf(rest, "%255s", date);
            int day, month, year;
            if (date_parts(date, &day, &month, &year) && load_INPUT(0, day, month, year, 0, 0, 0, 0, 0, -1, nullptr)) {
                // Must precede the printing, which reads the shared site table and not a result of
                // this call.
                get_photometer_list_network(day, month, year);
                print_site_table(date);
            }
        }
        // These settings change where they stand in the file; the requests on earlier lines have
        // already run.
        if (keyword(line, first, "SETKURVEX")) PARAM.kurvex_prints = 1;
        if (keyword(line, first, "UNSETKURVEX")) PARAM.kurvex_prints = 0;
        if (keyword(line, first, "SELECT")) select_base(rest);
    }
    std::fclose(f);
    // Catches a signal that came during the last request, after the final check in the loop.
    photometer::CheckSignal(0);
    Qimo_exitquit();
}

void NoDisplayMode() {
    if (PARAM.command_file) NoDisplayModeFile();
    if (PARAM.whois_mode) NoDisplayModeWho();
    if (PARAM.stat_mode) NoDisplayModeStat();
}
