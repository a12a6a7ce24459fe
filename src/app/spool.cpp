// Print spooling: a user's spooler command run with an argument vector, never a shell.
#include "app/app.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// Cuts the command at spaces and tabs, appends the file path as the last argument, starts the
// program with this environment and waits for it. Quotes have no meaning to the splitter, so a
// quoted argument with a space becomes two words.
extern char **environ;

namespace gryvane {

std::vector<std::string> split_command_words(const std::string &command) {
    std::vector<std::string> out;
    std::string word;
    for (char c : command) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

bool run_spool_command(const std::string &command, const std::string &path) {
    std::vector<std::string> words = split_command_words(command);
    if (words.empty()) return false;
    words.push_back(path);
    std::vector<char *> argv;
    // argv points into the strings of words, so words must not change from here until the spawn.
    for (std::string &w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace gryvane
