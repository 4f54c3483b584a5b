// The careful whole-file read below the catalogue reader and the set files, and the reasons the
// user reads when a file cannot be used.

#include "files/file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "support/file_helpers.h"
#include "support/small_disk.h"

namespace varn {
namespace {

using testing::entriesOf;
using testing::readBytes;
using testing::SmallDisk;
using testing::TempFolder;
using testing::WriteLimit;
namespace fs = std::filesystem;

TEST(FileRead, PathsThatNameNoRegularFileAreRefusedWithTheReason)
{
    // make builds the path inside a fresh folder and returns it, so no case sees what another one
    // left.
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
                // Opening a FIFO for reading normally waits until some writer opens it. With no
                // writer here, a reader that simply opened the path would block the whole test
                // run.
                return f.file("fifo");
            },
            "通常のファイルではありません" },
        { "link to a device",
            [](const TempFolder& f) {
                // The refusal has to come from what the link leads to, not from the link itself.
                // /dev/zero never reaches an end, so its kind must be checked rather than its
                // length.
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
        // The limit of 100 plays no part in these refusals, so both ways of treating a longer file
        // must give the same reason.
        for (LongerFile longer : { LongerFile::ReadItsStart, LongerFile::Refuse }) {
            // The buffer starts filled to show that a failed read empties it, so a caller cannot
            // mistake old contents for the file's.
            std::string bytes = "left over";
            const FileResult result = readRegularFile(path, 100, longer, bytes);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, c.reason);
            EXPECT_EQ(bytes, "");
        }
    }
}

// The limit is inclusive: 10 bytes pass a limit of 10 even under Refuse. With 11 bytes,
// ReadItsStart succeeds with the first 10, while Refuse fails and hands back nothing, not even the
// part that would fit.
TEST(FileRead, TheLimitCutsOrRefusesALongerFile)
{
    TempFolder folder;
    const std::string exact = folder.write("exact", "0123456789");
    const std::string longer = folder.write("longer", "0123456789A");
    std::string bytes;

    EXPECT_TRUE(readRegularFile(exact, 10, LongerFile::Refuse, bytes).ok);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(readRegularFile(longer, 10, LongerFile::ReadItsStart, bytes).ok);
    EXPECT_EQ(bytes, "0123456789");

    const FileResult refused = readRegularFile(longer, 10, LongerFile::Refuse, bytes);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "ファイルが大きすぎます（10 バイト まで）");
    EXPECT_EQ(bytes, "");
    // One byte over 1 MiB, that is 1048577 bytes. The message gives this limit in MiB, where the
    // limit of 10 above is given in bytes.
    const std::string big = folder.write("big", std::string((size_t { 1 } << 20) + 1, 'x'));
    EXPECT_EQ(readRegularFile(big, size_t { 1 } << 20, LongerFile::Refuse, bytes).error,
        "ファイルが大きすぎます（1 MiB まで）");
}

// Files of the proc file system are regular files that give their size as 0.
TEST(FileRead, ASizeOfZeroIsOnlyAHint)
{
    // A reader that trusted the reported size would stop at once with nothing. It has to read on
    // to the end of the file, and the Name: field shows that it did.
    std::string bytes;
    ASSERT_TRUE(readRegularFile("/proc/self/status", 1 << 20, LongerFile::Refuse, bytes).ok);
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
}

// A save that cannot be finished says why and leaves the old file whole, with no temporary file
// beside it: the disk fills up, the file system is read-only.
TEST(FileWrite, ASaveThatCannotFinishSaysWhyAndKeepsTheOldFile)
{
    // Old and new contents use different letters and lengths, so a file that was partly
    // overwritten or cut short cannot pass for the old one.
    const std::string old(6000, 'o');
    const std::string replacement(20000, 'n');
    struct Case {
        const char* name;
        std::function<void(const SmallDisk&)> spoil; // after the old file is written
        std::string reason;
    };
    const Case cases[] = {
        { "full disk", [](const SmallDisk& disk) { disk.fill(); }, "ディスクの空き容量が足りません" },
        { "read-only file system", [](const SmallDisk& disk) { ASSERT_TRUE(disk.makeReadOnly()); },
            "読み取り専用のファイルシステムです" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own disk, since spoil leaves it full or read-only.
        SmallDisk disk;
        // Where no disk can be mounted the whole test is skipped with the reason; the size limit
        // test below still covers a write that fails part way.
        if (!disk.mounted())
            GTEST_SKIP() << disk.why();
        const std::string path = disk.write("saved.txt", old);
        c.spoil(disk);
        // Taken after spoil, so that anything spoil itself puts on the disk is not blamed on
        // replaceFile.
        const std::set<std::string> before = entriesOf(fs::path(path).parent_path());

        const FileResult result = replaceFile(path, replacement);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.reason);
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(entriesOf(fs::path(path).parent_path()), before);
    }
}

// Without a mount a file size limit still makes the writes fail part way.
TEST(FileWrite, AWriteThatStopsShortKeepsTheOldFileAnywhere)
{
    TempFolder folder;
    const std::string path = folder.write("saved.txt", "old");
    FileResult result;
    {
        // 20000 bytes cannot fit under 4096, so the write stops part way. The limit lives only in
        // this inner block and is gone before the checks run.
        const WriteLimit limit(4096);
        result = replaceFile(path, std::string(20000, 'n'));
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "ファイルが大きすぎます");
    EXPECT_EQ(readBytes(path), "old");
    // The old file must be the only entry left, which also rules out a half-written temporary
    // file.
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string> { "saved.txt" });
}

// The link itself gives way to a regular file. Writing through it would have changed
// elsewhere.txt, a file the save was not asked to touch.
TEST(FileWrite, ALinkIsReplacedAndWhatItNamesStaysAsItWas)
{
    TempFolder folder;
    const std::string elsewhere = folder.write("elsewhere.txt", "keep me");
    const std::string link = folder.file("Tessel.txt");
    fs::create_symlink(elsewhere, link);
    ASSERT_TRUE(replaceFile(link, "report").ok);
    EXPECT_EQ(readBytes(elsewhere), "keep me");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(link), "report");
}

TEST(FileWrite, AFileMadeReadOnlyIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from writing";
    // The folder stays writable, and renaming a new file over the old one needs permission on the
    // folder only. The refusal therefore has to come from looking at the file's own permission.
    TempFolder folder;
    const std::string path = folder.write("saved.txt", "old");
    ::chmod(path.c_str(), 0444);
    const FileResult result = replaceFile(path, "new");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "アクセスが許可されていません");
    EXPECT_EQ(readBytes(path), "old");
}

// EACCES and EPERM share one wording. The last two rows take their text from strerror, so they
// hold whatever wording the system uses.
TEST(FileErrorReason, TheCommonReasonsAreJapaneseAndTheRestTheSystemsOwn)
{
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
