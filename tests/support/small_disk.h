#pragma once

// A real file system with little room, for tests of a full disk or a read-only folder: a tmpfs of
// a few pages mounted on a fresh folder. Mounting needs privileges (root in CI); a test skips when
// it is not allowed. Where a write must fail without them, limitWrites gives a file size limit.

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "support/file_helpers.h"

namespace varn::testing {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes = 64 * 1024)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount was refused, for the skip message.
    std::string why() const { return "cannot mount a small tmpfs: " + why_; }
    std::string file(const std::string& name) const { return folder_.file(name); }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        return folder_.write(name, bytes);
    }

    // Takes every free byte, so that the next write fails with ENOSPC.
    void fill() const
    {
        std::ofstream filler(folder_.file(".filler"), std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) { }
        std::ofstream(folder_.file(".filler-small"), std::ios::binary) << std::string(1, 'f');
    }
    // Makes the whole file system read-only, which holds for root too.
    bool makeReadOnly() const
    {
        return ::mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string why_;
};

// While it lives, no file of this process may grow past `bytes`: a longer write fails (EFBIG)
// where it would otherwise have gone on, as on a full disk.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

private:
    rlimit old_ {};
    void (*oldSignal_)(int) = SIG_DFL;
};

} // namespace varn::testing
