#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varn {
namespace {

constexpr size_t MiB = size_t { 1 } << 20;

FileResult failure(int error)
{
    return { false, fileErrorReason(error) };
}

// A limit of 2097152 is shown as 2 MiB; one that is not a whole number of MiB is shown in bytes.
FileResult tooLarge(size_t limit)
{
    const std::string most
        = limit % MiB == 0 ? std::to_string(limit / MiB) + " MiB" : std::to_string(limit) + " バイト";
    return { false, "ファイルが大きすぎます（" + most + " まで）" };
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd)
        : fd_(fd)
    {
    }
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    // Closes now, for a writer that must know whether the close worked.
    bool close()
    {
        // The member is cleared before closing so that the destructor does not close the same
        // number again, which could by then belong to another file.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // write may accept only part of the bytes, so the loop resumes after the part already taken;
    // an interrupted call is simply repeated.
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

FileResult readRegularFile(const std::string& path, size_t limit, LongerFile longer, std::string& bytes)
{
    bytes.clear();
    // O_NONBLOCK keeps a FIFO from hanging the open; anything but a regular file is refused below.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd() < 0)
        return failure(errno);
    struct stat info { };
    if (::fstat(file.fd(), &info) != 0)
        return failure(errno);
    if (S_ISDIR(info.st_mode))
        return failure(EISDIR);
    if (!S_ISREG(info.st_mode))
        return { false, "通常のファイルではありません" };
    const size_t size = static_cast<size_t>(std::max<off_t>(info.st_size, 0));
    // Refuses early on the reported size, before anything is read; the check after the loop
    // catches a file that turned out longer.
    if (longer == LongerFile::Refuse && size > limit)
        return tooLarge(limit);

    // The size is only a hint: a file may grow while it is read, and some report 0. One byte past
    // the limit tells whether there is more.
    const size_t wanted = longer == LongerFile::Refuse ? limit + 1 : limit;
    // Capped at the limit, so a huge file that will be cut off does not reserve its full size.
    bytes.reserve(std::min(size, limit));
    char buffer[64 * 1024];
    // With a limit of 10, Refuse reads up to 11 bytes and an 11th means the file is too long;
    // otherwise reading stops at 10 and those bytes are a success.
    while (bytes.size() < wanted) {
        const ssize_t got = ::read(file.fd(), buffer, std::min(sizeof buffer, wanted - bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, because later calls may change errno.
            const int error = errno;
            bytes.clear();
            return failure(error);
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    if (bytes.size() > limit) {
        bytes.clear();
        return tooLarge(limit);
    }
    return { true, {} };
}

FileResult replaceFile(const std::string& path, const std::string& bytes)
{
    // A rename would replace a file its owner made read-only; refuse it, as writing into it would.
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return failure(errno);
    std::string temporary = path + ".XXXXXX";
    OpenFile file(::mkstemp(temporary.data()));
    if (file.fd() < 0)
        return failure(errno);
    // mkstemp creates the file for the owner only; a set file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.fd(), 0666 & ~mask);
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0 || !file.close()) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    return { true, {} };
}

std::string fileErrorReason(int error)
{
    switch (error) {
    case ENOENT:
        return "ファイルまたはフォルダが見つかりません";
    case EACCES:
    case EPERM:
        return "アクセスが許可されていません";
    case EISDIR:
        return "ファイルではなくフォルダです";
    case ENOSPC:
        return "ディスクの空き容量が足りません";
    case EROFS:
        return "読み取り専用のファイルシステムです";
    case EFBIG:
        return "ファイルが大きすぎます";
    // Other errors use the system's own text.
    default:
        return std::strerror(error);
    }
}

} // namespace varn
