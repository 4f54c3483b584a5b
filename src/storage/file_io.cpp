/*
 * Wraps POSIX file calls so that a failure comes back as a FileResult with the system's text. The
 * error paths copy errno before close or unlink, since those may overwrite it. Both writers go
 * through writeAll; replaceFile works on a temporary file and renames it last, while overwriteFile
 * works on the target itself, whose old contents are gone once the open succeeds.
 */
#include "storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varn {
namespace {

FileResult failure(int error)
{
    return { false, std::strerror(error) };
}

// A write may take only part of the bytes or be interrupted by a signal, so this resumes at
// `done`. Empty input succeeds without a call.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

FileResult readFilePrefix(const std::string& path, size_t limit, std::string& bytes)
{
    // O_NONBLOCK keeps a FIFO from hanging the open; anything but a regular file is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failure(errno);
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return failure(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? failure(EISDIR) : FileResult { false, "not a regular file" };
    }
    // Sized first so that read can fill it directly, then trimmed: a 10-byte file with a limit of
    // 64 leaves 10 bytes and counts as success. Failures before this line leave `bytes` untouched.
    bytes.assign(limit, '\0');
    size_t done = 0;
    while (done < limit) {
        ssize_t got = ::read(fd, bytes.data() + done, limit - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            bytes.clear();
            return failure(error);
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    return { true, {} };
}

FileResult replaceFile(const std::string& path, const std::string& bytes)
{
    // Beside the target because rename cannot cross file systems. mkstemp replaces the X's in this
    // string, which afterwards holds the real name.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failure(errno);
    // mkstemp creates the file for the owner only; a set file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Synced before the rename, so the new name does not appear ahead of its data after a crash.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(error);
    }
    // close can report a late write error, so the rename waits for it.
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    return { true, {} };
}

FileResult overwriteFile(const std::string& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(errno);
    if (!writeAll(fd, bytes)) {
        int error = errno;
        ::close(fd);
        return failure(error);
    }
    if (::close(fd) != 0)
        return failure(errno);
    return { true, {} };
}

} // namespace varn
