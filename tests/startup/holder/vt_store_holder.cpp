// Another run of the program stopped in the middle of a change to a
// database of the cache folder (Ctrl+Z, or a debugger's stop): it opens the
// database given, begins a change that takes its write lock, says "held" and
// stops itself. With "exclusive" after the path it holds the database in
// the engine's exclusive locking mode, which keeps readers out as well.
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const bool exclusive = argc > 2 && std::strcmp(argv[2], "exclusive") == 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    if (exclusive && sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    if (sqlite3_exec(db, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    // A read inside the change: the database is open and its lock taken.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    std::raise(SIGSTOP);
    for (;;)
        ::pause();
}
