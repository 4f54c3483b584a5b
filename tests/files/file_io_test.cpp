// The careful whole-file read below the catalogue reader and the set files, and the reasons the
// user reads when a file cannot be used.

#include "files/file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/file_helpers.h"

namespace varn {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

TEST(FileRead, PathsThatNameNoRegularFileAreRefusedWithTheReason)
{
    // Each path is made by a function, because it has to lie in the fresh folder that the loop
    // creates for its case.
    struct Case {
        const char* name;
        std::function<std::string(const TempFolder&)> make;
        std::string reason;
    };
    const Case cases[] = {
        { "missing", [](const TempFolder& f) { return f.file("missing"); },
            "ファイルまたはフォルダが見つかりません" },
        { "folder", [](const TempFolder& f) { return f.path().string(); }, "ファイルではなくフォルダです" },
        { "FIFO, which must not hang the read",
            [](const TempFolder& f) {
                ::mkfifo(f.file("fifo").c_str(), 0600);
                // Nobody opens the writing end, so an ordinary blocking open would wait forever
                // and the test would hang instead of failing.
                return f.file("fifo");
            },
            "通常のファイルではありません" },
        { "link to a device",
            [](const TempFolder& f) {
                // The link leads to a device that never ends, so the reader has to judge the
                // target's type and not the link's.
                fs::create_symlink("/dev/zero", f.file("zero"));
                return f.file("zero");
            },
            "通常のファイルではありません" },
        // A reason without a Japanese wording keeps the system's own.
        { "below a plain file", [](const TempFolder& f) { return f.write("plain", "x") + "/below"; },
            std::strerror(ENOTDIR) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = c.make(folder);
        // The mode only concerns files above the limit, so both must refuse these paths for the
        // same reason.
        for (LongerFile longer : { LongerFile::ReadItsStart, LongerFile::Refuse }) {
            // The old content has to be gone after a failure, so that a caller cannot take it for
            // the file's bytes.
            std::string bytes = "left over";
            const FileResult result = readRegularFile(path, 100, longer, bytes);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, c.reason);
            EXPECT_EQ(bytes, "");
        }
    }
}

TEST(FileRead, TheLimitCutsOrRefusesALongerFile)
{
    TempFolder folder;
    // Exactly as long as the limit of 10 used below, which is still allowed; the next file has one
    // byte more.
    const std::string exact = folder.write("exact", "0123456789");
    const std::string longer = folder.write("longer", "0123456789A");
    std::string bytes;

    EXPECT_TRUE(readRegularFile(exact, 10, LongerFile::Refuse, bytes).ok);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(readRegularFile(longer, 10, LongerFile::ReadItsStart, bytes).ok);
    EXPECT_EQ(bytes, "0123456789");

    // The buffer holds ten bytes from the previous read, so this also shows that a refusal empties
    // it.
    const FileResult refused = readRegularFile(longer, 10, LongerFile::Refuse, bytes);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "ファイルが大きすぎます（10 バイト まで）");
    EXPECT_EQ(bytes, "");
    // One byte above 1 MiB. The message gives a limit of this size in MiB, where the limit of 10
    // was given in bytes.
    const std::string big = folder.write("big", std::string((size_t { 1 } << 20) + 1, 'x'));
    EXPECT_EQ(readRegularFile(big, size_t { 1 } << 20, LongerFile::Refuse, bytes).error,
        "ファイルが大きすぎます（1 MiB まで）");
}

// Files of the proc file system are regular files that give their size as 0.
TEST(FileRead, ASizeOfZeroIsOnlyAHint)
{
    std::string bytes;
    // The reader has to go on until the end of the data, since trusting the reported size would
    // give an empty result.
    ASSERT_TRUE(readRegularFile("/proc/self/status", 1 << 20, LongerFile::Refuse, bytes).ok);
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
}

TEST(FileWrite, AFullDiskIsReportedInJapanese)
{
    // On Linux this device can be opened, but every write fails with ENOSPC, so the error arises
    // while writing and not on opening.
    const FileResult result = overwriteFile("/dev/full", "report");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "ディスクの空き容量が足りません");
}

TEST(FileErrorReason, TheCommonReasonsAreJapaneseAndTheRestTheSystemsOwn)
{
    // EACCES and EPERM share one wording. The last two have none in Japanese, so they show that
    // the system's text is the fallback.
    const std::pair<int, std::string> cases[] = {
        { ENOENT, "ファイルまたはフォルダが見つかりません" },
        { EACCES, "アクセスが許可されていません" },
        { EPERM, "アクセスが許可されていません" },
        { EISDIR, "ファイルではなくフォルダです" },
        { ENOSPC, "ディスクの空き容量が足りません" },
        { EROFS, "読み取り専用のファイルシステムです" },
        { EFBIG, "ファイルが大きすぎます" },
        { ENAMETOOLONG, std::strerror(ENAMETOOLONG) },
        { EIO, std::strerror(EIO) },
    };
    for (const auto& [error, reason] : cases)
        EXPECT_EQ(fileErrorReason(error), reason) << error;
}

} // namespace
} // namespace varn
