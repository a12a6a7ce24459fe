// Per-test environment: every test gets its own HOME, temporary directory and
// working directory, made fresh before it starts and removed after it ends.
#pragma once

#include <map>
#include <string>

namespace gryvane_test {

// Root of this test's private tree; HOME, TMPDIR and the working directory lie below it.
const std::string &test_root();
const std::string &home_dir();
const std::string &tmp_dir();
const std::string &work_dir();

// Small file helpers for fixtures and checks.
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
void make_dirs(const std::string &path);
// Name and bytes of every regular file directly in a directory.
std::map<std::string, std::string> directory_contents(const std::string &path);

}  // namespace gryvane_test
