// The photometer browser's per-user directory "~/.Qimo/", its start-up, and the cache of
// server replies.
#pragma once

#include <cstdint>

// Host identity (filled at the first connection) and the browser's directories.
struct BrowserPaths {
    char host_name[65];
    char host_address[32];
    char home_dir[512];
    char user_dir[512];  // home_dir + "/.Qimo/"
};
extern BrowserPaths COMPUTER;
extern int DATABASETYPE;  // 0 real time, 1 cloud screened, 2 quality assured
// LDIRITEMS, the 1,024-slot name table of directory listings, is the granule model's
// (modis/modis.h); the browser lists its cache into it.

void init_defaults();
void load_file_defaults();
void save_file_defaults();
void create_file_server();
// 1 when the file opens and holds at least 10 bytes (`fd` stays open), else 0.
int is_a_cache_file(const char *path, int64_t *size, int *fd);
int get_cache_Photometers(int day, int month, int year);
int get_cache_data(int site, int hour, const char *date, const char *name);
void create_cache_Photometers(const char *text, int bytes);
void create_cache_data(const char *text, int bytes);
void clear_cache();
void ListDirFiltre2(char *directory, char **items, int size, const char *prefix, int nonEmpty);
void tri_int(const unsigned *values, int *order, int count);

namespace gryvane {
// Saves "DATABASETYPE" (written when the menu changes it).
void save_database_type();
// Cache file names: the site list of a day and a measurement text (hour 99: whole day).
void cache_list_name(char *out, int size, int day, int month, int year);
void cache_data_name(char *out, int size, int day, int month, int year, int site,
                     const char *name, int hour);
// A name from the server or the user that may form a cache file name: no "/", no control
// byte, no leading ".", at most 63 characters.
bool safe_cache_name(const char *name);
// The most the reply cache keeps, in bytes; tests lower it.
extern int64_t CACHE_LIMIT_BYTES;
}  // namespace gryvane
