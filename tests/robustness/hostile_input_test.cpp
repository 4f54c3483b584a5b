// Files that are not what the program expects: each gets a clear outcome and loses nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using testing::FakePlatform;
using testing::TempFolder;

// Counts what the dialog read for a part. Index 0 is a blank record that is there even when
// nothing was read, so an empty catalogue gives 1 and a single piece gives 2.
int countOf(const SimulatorDialog& dialog, BodyPart part)
{
    return dialog.catalogue().master[static_cast<size_t>(partSlot(part))].count;
}

// A window started on whatever `path` names.
struct StartedOn {
    // Declaration order matters: the dialog's initialiser uses the controls, the platform, the
    // catalogue and the folder, so they have to be built before it and destroyed after it. Nothing
    // is loaded here; a test calls initialise() and keeps its answer in result.
    TempFolder folder;
    HeadlessControls controls;
    FakePlatform platform;
    std::unique_ptr<GameCatalogue> catalogue = std::make_unique<GameCatalogue>();
    SimulatorDialog dialog { controls, platform, *catalogue, folder.path().string() };
    CatalogueLoadResult result;
};

TEST(HostileCatalogue, TenMegabyteFieldIsKeptWhole)
{
    StartedOn w;
    const std::string huge(10 * 1024 * 1024, 'A');
    std::string file = testing::catalogueHeader();
    // Column 1 is the name, so this one field is 10,485,760 bytes long. The price set behind it
    // shows whether the columns after such a field still land where they belong.
    file += CatalogueRow::piece("頭", "x").set(1, huge).price(6, 42).line();
    file += CatalogueRow::piece("胴", "after").line();
    w.result = w.dialog.initialise(w.folder.write(CatalogueFileName, file));
    ASSERT_TRUE(w.result.opened);
    ASSERT_EQ(countOf(w.dialog, BodyPart::Head), 2);
    EXPECT_EQ(w.catalogue->master[0].records[1].name.size(), huge.size());
    EXPECT_EQ(w.catalogue->master[0].records[1].price[6], 42);
    EXPECT_EQ(countOf(w.dialog, BodyPart::Body), 2); // the row after it stays aligned
    // The name must also reach the list on screen uncut, not just the record.
    EXPECT_EQ(w.controls.items(ids::PieceCombo[0]).at(1).size(), huge.size());
}

TEST(HostileCatalogue, BinaryFileLoadsWithinCapacityAndTheWindowWorks)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // The size stays at 524,288 bytes: the text put in below is a newline, a two-byte character
    // and a comma, 4 bytes replacing 4. With a step of 997 that happens at 526 places.
    std::string bytes(512 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    // Sprinkle part names and separators so that records do get filled.
    for (size_t i = 0; i + 8 < bytes.size(); i += 997)
        bytes.replace(i, 4, text::cp932("\n頭,"));
    StartedOn w;
    w.result = w.dialog.initialise(w.folder.write(CatalogueFileName, bytes));
    ASSERT_TRUE(w.result.opened);
    for (BodyPart part : AllParts) {
        // The lower bound is the blank record, which remains even for a part the random bytes
        // never name.
        EXPECT_GE(countOf(w.dialog, part), 1);
        EXPECT_LE(countOf(w.dialog, part), CatalogueCapacity);
    }
    // Every piece can be chosen at every level without leaving the tables.
    const int pieces = w.dialog.catalogue().workingOf(BodyPart::Head).count;
    for (int row = 0; row < pieces; ++row) {
        // The selection is set before the notification is sent, because notify() passes just the
        // control and the kind of event; the dialog has to read the new row from the control
        // itself.
        w.controls.select(ids::PieceCombo[0], row);
        w.dialog.notify(ids::PieceCombo[0], Notification::SelectionChanged);
        // The level follows the row and wraps at LevelCount, so neighbouring pieces are tried at
        // different levels.
        w.controls.select(ids::LevelCombo[0], row % LevelCount);
        w.dialog.notify(ids::LevelCombo[0], Notification::SelectionChanged);
    }
    EXPECT_TRUE(w.dialog.writeReportFile().ok);
}

// A file with nothing in it is read, said to hold no pieces, and the window still works.
TEST(HostileCatalogue, ACatalogueWithNoPiecesIsSaidToHoldNoneAndTheWindowWorks)
{
    // The second case is 65,536 NUL bytes. It needs the explicit length, since a string built from
    // a literal would end at the first NUL.
    const std::pair<const char*, std::string> cases[] = {
        { "0 bytes", "" },
        { "all NUL", std::string(64 * 1024, '\0') },
        { "header only", testing::catalogueHeader() },
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        StartedOn w;
        w.result = w.dialog.initialise(w.folder.write(CatalogueFileName, bytes));
        // Opening and holding pieces are reported separately: a file that was read but is empty
        // counts as opened, unlike the paths that cannot be read at all.
        EXPECT_TRUE(w.result.opened);
        EXPECT_TRUE(w.result.noPieces);
        for (int id : ids::PieceCombo)
            EXPECT_EQ(w.controls.items(id), std::vector<std::string> { "" });
        // A skill search has to cope with part lists that hold nothing but the blank entry.
        w.controls.select(ids::SkillSearchCombo, 3);
        w.dialog.notify(ids::SkillSearchCombo, Notification::SelectionChanged);
        EXPECT_TRUE(w.dialog.writeReportFile().ok);
    }
    // The opposite case: one leg piece is enough to clear the flag, so noPieces cannot simply be
    // stuck at true.
    StartedOn pieces;
    pieces.result = pieces.dialog.initialise(
        pieces.folder.write(CatalogueFileName, testing::catalogueFile({ CatalogueRow::piece("脚", "x") })));
    EXPECT_FALSE(pieces.result.noPieces);
}

TEST(HostileCatalogue, PathsThatAreNoFileGiveEmptyCataloguesAndAReason)
{
    TempFolder scratch;
    const std::string fifo = scratch.file("fifo.csv");
    // Nobody ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = scratch.file("zero.csv");
    // The link leads to a device that never reaches an end, so reading until end of file would not
    // finish. A check has to look at the link's target, not at its name.
    std::filesystem::create_symlink("/dev/zero", link);
    // A path that goes on below a plain file fails differently from a missing one: a component of
    // it is not a directory.
    const std::string plainFile = scratch.write("plain", "x");
    const std::string cases[]
        = { scratch.path().string(), fifo, link, scratch.file("missing.csv"), plainFile + "/below.csv" };
    for (const std::string& path : cases) {
        StartedOn w;
        w.result = w.dialog.initialise(path);
        EXPECT_FALSE(w.result.opened) << path;
        EXPECT_FALSE(w.result.error.empty()) << path;
        // The refused path still leaves a usable window, with the blank record and its blank list
        // entry.
        EXPECT_EQ(countOf(w.dialog, BodyPart::Head), 1) << path;
        EXPECT_EQ(w.controls.items(ids::PieceCombo[0]), std::vector<std::string> { "" }) << path;
    }
}

TEST(HostileCatalogue, UnreadableFileIsReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempFolder scratch;
    const std::string path
        = scratch.write(CatalogueFileName, testing::catalogueFile({ CatalogueRow::piece("頭", "h") }));
    ::chmod(path.c_str(), 0);
    StartedOn w;
    w.result = w.dialog.initialise(path);
    EXPECT_FALSE(w.result.opened);
    EXPECT_EQ(countOf(w.dialog, BodyPart::Head), 1);
}

// Starts from a set whose choices differ from the blank ones, so that a refused load which had
// changed anything, even in part, would show.
class HostileSetFile : public ::testing::Test {
protected:
    DialogHarness h { { CatalogueRow::piece("頭", "h1").slots(0, 2), CatalogueRow::piece("頭", "h2") } };

    void SetUp() override
    {
        // Row 0 is the blank entry, so row 1 is h1.
        h.choosePiece(BodyPart::Head, 1);
        h.chooseSlot(BodyPart::Head, 0, 4);
        h.chooseWeaponSlot(2, 22);
    }

    void expectRefusedAndKept(const std::string& path)
    {
        // Taken before the load, to compare the computed skill list as well as the raw choices
        // afterwards.
        const std::vector<std::string> detail = h.items(ids::SkillDetailList);
        CommandResult result = h.dialog.loadSetFrom(path);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
        EXPECT_EQ(h.dialog.build().part(BodyPart::Head).pieceIndex, 1);
        EXPECT_EQ(h.dialog.build().part(BodyPart::Head).slotChoice[0], 4);
        EXPECT_EQ(h.dialog.build().weaponSlotChoice[2], 22);
        EXPECT_EQ(h.items(ids::SkillDetailList), detail);
    }
};

TEST_F(HostileSetFile, NoRegularFileIsRefused)
{
    const std::string fifo = h.folder.file("fifo.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = h.folder.file("zero.dat");
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string dangling = h.folder.file("dangling.dat");
    // The link exists but its target does not, so looking at the link alone would wrongly find
    // something there.
    std::filesystem::create_symlink(h.folder.file("nowhere"), dangling);
    for (const std::string& path : { h.folder.path().string(), fifo, zero, dangling })
        expectRefusedAndKept(path);
}

TEST_F(HostileSetFile, BinaryGarbageIsRefusedByRange)
{
    // The length is not what gets this refused: 60 zero bytes load as a set in the next test. It
    // is the values that are out of range.
    expectRefusedAndKept(h.folder.write("garbage.dat", std::string(60, '\xFF')));
}

TEST_F(HostileSetFile, HugeFileIsReadOnlyAsFarAsASetGoes)
{
    // The first 60 bytes are a valid set of blank choices and the 8 MiB behind them are not. The
    // load succeeds only if that tail is left out of account, and the head piece going from 1 to 0
    // shows that the set was really applied.
    std::string bytes(60, '\0');
    bytes += std::string(8 * 1024 * 1024, '\xFF');
    ASSERT_TRUE(h.dialog.loadSetFrom(h.folder.write("huge.dat", bytes)).ok);
    EXPECT_EQ(h.dialog.build().part(BodyPart::Head).pieceIndex, 0);
}

TEST(HostileReportFolder, ReportIntoAFolderThatCannotTakeItIsReportedAndNothingOpened)
{
    DialogHarness h;
    // The report folder replaced by a file: no file can be created below it, even as root.
    std::filesystem::remove_all(h.folder.path());
    TempFolder elsewhere;
    // The copy takes the very path the folder had, so the dialog still holds a path that exists
    // but can contain nothing.
    std::filesystem::copy_file(elsewhere.write("x", "x"), h.folder.path());
    h.click(ids::ReportButton);
    ASSERT_EQ(h.platform.errors.size(), 1u);
    EXPECT_NE(h.platform.errors[0].find("Tessel.txt"), std::string::npos);
    EXPECT_TRUE(h.platform.opened.empty());
    std::filesystem::remove(h.folder.path());
}

// Runs `body` in a child process as an ordinary user (nobody when the tests run as root, who
// ignores permission bits) and returns its exit status.
template <typename Body> int asOrdinaryUser(const std::filesystem::path& folder, Body body)
{
    constexpr uid_t Nobody = 65534;
    const bool root = ::geteuid() == 0;
    // Ownership is handed over before the fork, while the process still has the right to do so;
    // the child gives that right up.
    if (root && ::chown(folder.c_str(), Nobody, Nobody) != 0)
        return -1;
    // The child works on a copy of the memory, so whatever the body changes in its objects is lost
    // to the parent. Results come back through the exit status, which carries 8 bits, or through
    // the file system.
    pid_t child = ::fork();
    if (child == 0) {
        // The group has to go first: once the user is no longer root, changing the group is
        // refused. Status 100 marks a failure here, and _exit leaves without running destructors
        // or exit handlers that belong to the parent.
        if (root && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1, which no expected result equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostileReportFolder, ReadOnlyFolderIsReportedAndWritableOneIsNot)
{
    for (bool readOnly : { false, true }) {
        DialogHarness h;
        // The folder in /tmp must be reachable for the ordinary user.
        std::filesystem::permissions(
            h.folder.path(), readOnly ? std::filesystem::perms(0555) : std::filesystem::perms(0755));
        const int status = asOrdinaryUser(h.folder.path(), [&h] {
            h.click(ids::ReportButton);
            // Packs both counts into one number: 10 is one error and nothing opened, 1 is no error
            // and one file opened.
            return static_cast<int>(h.platform.errors.size() * 10 + h.platform.opened.size());
        });
        EXPECT_EQ(status, readOnly ? 10 : 1) << (readOnly ? "read-only" : "writable");
        EXPECT_EQ(std::filesystem::exists(h.folder.path() / "Tessel.txt"), !readOnly);
        // Write permission is given back so that the folder's contents can be removed again.
        std::filesystem::permissions(h.folder.path(), std::filesystem::perms(0755));
    }
}

} // namespace
} // namespace varn

namespace varn {
namespace {

TEST(HostileNumbers, TotalsStopAtThe32BitLimitsInsteadOfOverflowing)
{
    // Extreme values in every column that is summed: defence, resistances and skill points, with
    // the body counted three times by a marked waist and legs.
    auto extreme = [](const char* part, const char* name, const char* value) {
        // Defence sits in every second column from 2 (level 0 in column 2, level 1 in column 4),
        // resistances start at 16 and skill points at 26, so system 31 is column 57.
        testing::CatalogueRow row = testing::CatalogueRow::piece(part, name);
        for (int level = 0; level < LevelCount; ++level)
            row.set(2 + 2 * level, value);
        for (int k = 0; k < ResistanceCount; ++k)
            row.set(16 + k, value);
        for (int system : { 31, 32, 38, 39, 41 })
            row.set(26 + system, value);
        return row;
    };
    // Each value is already outside the 32-bit range on its own, before anything is summed; the
    // second run checks the lower limit.
    for (const char* value : { "99999999999", "-99999999999" }) {
        DialogHarness h({ extreme("頭", "h", value), extreme("胴", "b", value), extreme("腕", "a", value),
            testing::CatalogueRow::piece("腰", "w").bodyRepeat(),
            testing::CatalogueRow::piece("脚", "l").bodyRepeat() });
        h.chooseSlot(BodyPart::Head, 0, 0);
        for (BodyPart part : AllParts)
            h.choosePiece(part, 1);
        h.chooseWeaponSlot(0, 6); // +5 defence points on top
        const bool positive = value[0] != '-';
        const int limit = positive ? INT_MAX : INT_MIN;
        EXPECT_EQ(h.grid(DefenceRow, TotalColumn), limit) << value;
        EXPECT_EQ(h.grid(IceRow, TotalColumn), limit) << value;
        EXPECT_EQ(h.dialog.build().points(PointRow::Body)[31], limit) << value;
        // The weapon's +5 comes last: it cannot pass the upper limit, but lifts a total at the lower one.
        EXPECT_EQ(h.dialog.build().points(PointRow::Total)[32], positive ? INT_MAX : INT_MIN + 5) << value;
        // The last line of the skill list confirms that the body really counted three times: once
        // itself, once for the waist and once for the legs.
        EXPECT_EQ(h.items(ids::SkillDetailList).back(), text::cp932("重ね着      × 3"));
    }
}

} // namespace
} // namespace varn
