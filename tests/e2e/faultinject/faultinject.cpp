// A preload library for the end-to-end tests: fails one system call of the program once.
//
// QUILLORY_FAULT_PLAN names a file the test writes when it wants a fault, one line:
//     CALL ERRNO MATCH
// CALL is open, write, fsync, rename, close or dirfsync; ERRNO is EIO, ENOSPC or EDQUOT.
// The next such call on a path containing MATCH (for dirfsync: on the folder MATCH itself)
// fails with that error; the plan file is then removed and a line "CALL ERRNO PATH" is
// appended to QUILLORY_FAULT_LOG. Only files under QUILLORY_FAULT_ROOT are watched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
// What is known of a descriptor opened under the watched root: its full path, whether it was
// opened for writing, and whether it is a folder (O_DIRECTORY), which turns fsync plans into
// dirfsync ones.
struct Opened {
    std::string path;
    bool writing = false;
    bool folder = false;
};

// Guards the descriptor table and the cache of opener functions, since any of the program's
// threads may call these wrappers.
std::mutex lock;
std::unordered_map<int, Opened> &opened()
{
    // Allocated and never destroyed, so calls made while the process exits still find the table.
    static auto *table = new std::unordered_map<int, Opened>;
    return *table;
}

template <typename F> F real(const char *name)
{
    // RTLD_NEXT finds the next definition after this library, the C library's real function, not
    // these wrappers.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char *root()
{
    // Read once; unset or empty means no path is watched and every wrapper passes straight
    // through.
    static const char *value = getenv("QUILLORY_FAULT_ROOT");
    return value;
}

bool watched(const char *path)
{
    // A plain prefix test on the path as the program gave it or as absolute() built it.
    return path && root() && *root() && std::strncmp(path, root(), std::strlen(root())) == 0;
}

int errnoNamed(const std::string &name)
{
    if (name == "EIO")
        return EIO;
    if (name == "ENOSPC")
        return ENOSPC;
    if (name == "EDQUOT")
        return EDQUOT;
    // Any other name gives 0, so such a plan, once matched, is used up and logged yet fails
    // nothing.
    return 0;
}

// The error to fail this call with, or 0; a plan that fires is used up.
int planned(const char *call, const std::string &path)
{
    // The plan file is reread on every watched call, so a test can write it at any moment and the
    // next matching call sees it.
    const char *planPath = getenv("QUILLORY_FAULT_PLAN");
    if (!planPath)
        return 0;
    // The real open, read and close are used so that reading the plan neither re-enters these
    // wrappers nor is itself failed or recorded.
    static auto rawOpen = real<int (*)(const char *, int, ...)>("open");
    static auto rawRead = real<ssize_t (*)(int, void *, size_t)>("read");
    static auto rawClose = real<int (*)(int)>("close");
    // The caller's errno is restored so a missing or unreadable plan file leaves no trace in the
    // program's error state.
    const int saved = errno;
    const int fd = rawOpen(planPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errno = saved;
        return 0;
    }
    char buffer[4096] = {};
    const ssize_t got = rawRead(fd, buffer, sizeof buffer - 1);
    rawClose(fd);
    errno = saved;
    char name[32] = {}, error[32] = {}, match[4000] = {};
    // The line splits into call name, error name and the rest of the line as the match: "write
    // ENOSPC .tmp" fails the next write to a path containing .tmp.
    if (got <= 0 || std::sscanf(buffer, "%31s %31s %3999[^\n]", name, error, match) != 3)
        return 0;
    if (std::strcmp(name, call) != 0)
        return 0;
    // dirfsync needs the folder path exactly; the other calls match any path containing MATCH.
    const bool hit = std::strcmp(call, "dirfsync") == 0 ? path == match : path.find(match) != std::string::npos;
    if (!hit)
        return 0;
    // Removing the plan before reporting makes it fire only once.
    unlink(planPath);
    if (const char *log = getenv("QUILLORY_FAULT_LOG")) {
        if (FILE *out = std::fopen(log, "a")) {
            std::fprintf(out, "%s %s %s\n", name, error, path.c_str());
            std::fclose(out);
        }
    }
    return errnoNamed(error);
}

int failed(int code)
{
    errno = code;
    return -1;
}

std::string absolute(int dirfd, const char *path)
{
    // Absolute paths, AT_FDCWD and null come back as given; a relative path is joined to the
    // folder recorded for dirfd, and stays relative when dirfd is not recorded.
    if (!path || path[0] == '/' || dirfd == AT_FDCWD)
        return path ? path : "";
    std::lock_guard guard(lock);
    const auto found = opened().find(dirfd);
    return found == opened().end() ? std::string(path) : found->second.path + "/" + path;
}

int afterOpen(int fd, const std::string &path, int flags)
{
    if (fd >= 0 && watched(path.c_str())) {
        std::lock_guard guard(lock);
        // O_RDONLY is zero, so writing is true only with O_WRONLY or O_RDWR.
        opened()[fd] = Opened{path, (flags & (O_WRONLY | O_RDWR)) != 0, (flags & O_DIRECTORY) != 0};
    }
    return fd;
}

int openCommon(const char *symbol, int dirfd, const char *path, int flags, mode_t mode)
{
    const std::string full = absolute(dirfd, path);
    // Only opens that may write or create can be failed; read-only opens always pass.
    if (watched(full.c_str()) && (flags & (O_WRONLY | O_RDWR | O_CREAT)))
        if (const int code = planned("open", full))
            return failed(code);
    using OpenAt = int (*)(int, const char *, int, ...);
    // Real openers are looked up once per symbol and cached under the lock.
    static std::unordered_map<std::string, OpenAt> functions;
    OpenAt function;
    {
        std::lock_guard guard(lock);
        auto &slot = functions[symbol];
        if (!slot)
            slot = real<OpenAt>(symbol);
        function = slot;
    }
    // The real opener gets the caller's own dirfd and path; the joined path is only what gets
    // recorded.
    return afterOpen(function(dirfd, path, flags, mode), full, flags);
}

mode_t modeOf(int flags, va_list args)
{
    // open's mode argument exists only with O_CREAT or O_TMPFILE, so it is read only then.
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

Opened lookup(int fd)
{
    std::lock_guard guard(lock);
    const auto found = opened().find(fd);
    // An unknown descriptor yields an empty Opened, which every caller treats as not watched.
    return found == opened().end() ? Opened{} : found->second;
}

int syncCommon(const char *symbol, int fd)
{
    const Opened file = lookup(fd);
    // fsync and fdatasync share one plan name, fsync, for files; a folder descriptor asks for
    // dirfsync instead.
    if (!file.path.empty())
        if (const int code = planned(file.folder ? "dirfsync" : "fsync", file.path))
            return failed(code);
    return real<int (*)(int)>(symbol)(fd);
}

int renameCommon(const std::string &from, const std::string &to)
{
    // Only the destination decides a rename plan; a planned failure returns -1 before the real
    // rename touches either path.
    if (watched(to.c_str()))
        if (const int code = planned("rename", to))
            return failed(code);
    (void)from;
    return 0;
}
} // namespace

extern "C" {
int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    // open goes to the real openat with AT_FDCWD, which opens the same path relative to the
    // current folder.
    return openCommon("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon("openat64", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon("openat64", dirfd, path, flags, mode);
}

ssize_t write(int fd, const void *data, size_t size)
{
    static auto function = real<ssize_t (*)(int, const void *, size_t)>("write");
    const Opened file = lookup(fd);
    // Writes to read-only or folder descriptors are never failed.
    if (file.writing && !file.folder)
        if (const int code = planned("write", file.path))
            return failed(code);
    return function(fd, data, size);
}

int fsync(int fd)
{
    return syncCommon("fsync", fd);
}

int fdatasync(int fd)
{
    return syncCommon("fdatasync", fd);
}

int close(int fd)
{
    static auto function = real<int (*)(int)>("close");
    const Opened file = lookup(fd);
    {
        std::lock_guard guard(lock);
        // The entry goes before the real close so that a descriptor number reused by another
        // thread right after is not taken for this file.
        opened().erase(fd);
    }
    const int result = function(fd);
    // The descriptor is gone either way, as after a real failed close.
    if (result == 0 && file.writing && !file.folder)
        if (const int code = planned("close", file.path))
            return failed(code);
    return result;
}

int rename(const char *from, const char *to)
{
    static auto function = real<int (*)(const char *, const char *)>("rename");
    if (const int failure = renameCommon(from, to))
        return failure;
    return function(from, to);
}

int renameat(int fromdir, const char *from, int todir, const char *to)
{
    static auto function = real<int (*)(int, const char *, int, const char *)>("renameat");
    if (const int failure = renameCommon(absolute(fromdir, from), absolute(todir, to)))
        return failure;
    return function(fromdir, from, todir, to);
}

int renameat2(int fromdir, const char *from, int todir, const char *to, unsigned flags)
{
    static auto function = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    if (const int failure = renameCommon(absolute(fromdir, from), absolute(todir, to)))
        return failure;
    return function(fromdir, from, todir, to, flags);
}
}
