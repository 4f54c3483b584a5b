// The 保存 and 読込 buttons driven through the window, with the file dialogs answered by the test.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "storage/set_file.h"
#include "support/dialog_harness.h"
#include "support/file_helpers.h"
#include "support/small_disk.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using testing::TempFolder;
namespace fs = std::filesystem;

constexpr BodyPart Head = BodyPart::Head;
constexpr BodyPart Body = BodyPart::Body;
constexpr BodyPart Arms = BodyPart::Arms;
constexpr BodyPart Legs = BodyPart::Legs;

// Decoration table rows used below: 腕力珠 (+1 system 31), 怪力珠 (+3), 剛力珠 (+5), 守護珠 (system 32).
constexpr int Wanryoku = 1;
constexpr int Kairiki = 2;
constexpr int Goriki = 3;
constexpr int Shugo = 4;

// The title, a separator and the full path, as the caption reads after a successful save or load.
std::string captionFor(const std::string& path)
{
    return "VARN スキルシミュレータ - " + path;
}

using testing::entriesOf;
using testing::readBytes;

// Values at byte offsets 0, 2, 4, ..., little-endian.
std::string fileBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    return bytes;
}

// Thirty values, all 0 but the ones given as {offset, value}.
std::string fileWith(std::initializer_list<std::pair<size_t, int>> values)
{
    // Thirty values of two bytes make the sixty. The keys are byte offsets, not value indexes, so
    // they must be even and at most 58; { 4, 0xFFFF } sets bytes 4 and 5 to 0xFF.
    std::string bytes(60, '\0');
    for (auto [offset, value] : values) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    return bytes;
}

// Everything the window shows and holds, in three groups: what a set file restores, what the
// evaluation derives from it, and what a load clears (the detail panel and the search lists).
struct WindowView {
    // Each entry carries its control id or a label, so a failed comparison shows which control
    // differs.
    std::vector<std::string> choices;
    std::vector<std::string> derived;
    std::vector<std::string> cleared;
    std::string caption;
};

// Reads the controls and the dialog's own state side by side, so a load that updates one and
// forgets the other shows up as a difference.
WindowView viewOf(const DialogHarness& h)
{
    WindowView view;
    auto selection
        = [&](int id) { return std::to_string(id) + " selects " + std::to_string(h.controls.selection(id)); };
    auto items = [&](std::vector<std::string>& into, int id) {
        into.push_back(std::to_string(id) + " lists:");
        for (const std::string& item : h.items(id))
            into.push_back("  " + item);
    };
    auto edit = [&](int id) { return std::to_string(id) + " = " + h.controls.editText(id); };
    auto enabled = [&](int id) { return std::to_string(id) + (h.controls.isEnabled(id) ? " on" : " off"); };

    view.choices.push_back(
        "filters " + std::to_string(h.dialog.genderFilter()) + " " + std::to_string(h.dialog.classFilter()));
    for (int id : { ids::MaleRadio, ids::FemaleRadio, ids::AnyGenderRadio, ids::BlademasterRadio,
             ids::GunnerRadio, ids::AnyClassRadio })
        view.choices.push_back(std::to_string(id) + (h.controls.isChecked(id) ? " checked" : " unchecked"));
    for (size_t p = 0; p < PartCount; ++p) {
        // The items of the piece lists count as choices because the gender and class filters
        // decide which pieces are listed.
        items(view.choices, ids::PieceCombo[p]);
        view.choices.push_back(selection(ids::PieceCombo[p]));
        view.choices.push_back(selection(ids::LevelCombo[p]));
        for (int id : ids::SlotCombo[p]) {
            view.choices.push_back(selection(id));
            // Whether a slot can be used follows from the piece and its level, so it belongs with
            // the derived values.
            view.derived.push_back(enabled(id));
        }
        // The same choices as held by the build, next to what the combo boxes show.
        const PartSelection& part = h.dialog.build().parts[p];
        view.choices.push_back("part " + std::to_string(p) + ": piece " + std::to_string(part.pieceIndex)
            + " level " + std::to_string(part.level) + " slots " + std::to_string(part.slotChoice[0]) + " "
            + std::to_string(part.slotChoice[1]) + " " + std::to_string(part.slotChoice[2]));
    }
    for (size_t slot = 0; slot < SlotsPerPiece; ++slot) {
        view.choices.push_back(selection(ids::WeaponSlotCombo[slot]));
        view.choices.push_back("weapon slot " + std::to_string(h.dialog.build().weaponSlotChoice[slot]));
    }
    for (int id = ids::GridFirst; id < ids::GridFirst + 36; ++id)
        view.derived.push_back(edit(id));
    items(view.derived, ids::SkillDetailList);
    items(view.derived, ids::ActiveSkillList);

    for (int id : ids::SearchResultList)
        items(view.cleared, id);
    items(view.cleared, ids::DecorationList);
    view.cleared.push_back(selection(ids::SkillSearchCombo));
    for (int id : { ids::DetailName, ids::DetailRarity, ids::DetailPrice, ids::DetailSlotsNeeded })
        view.cleared.push_back(edit(id));
    for (size_t j = 0; j < MaterialsPerLevel; ++j) {
        view.cleared.push_back(edit(ids::DetailMaterial[j]));
        view.cleared.push_back(edit(ids::DetailMaterialCount[j]));
    }
    for (size_t r = 0; r < ids::DetailSkillRows; ++r) {
        view.cleared.push_back(edit(ids::DetailSkillName[r]));
        view.cleared.push_back(edit(ids::DetailSkillPoints[r]));
    }
    view.cleared.push_back(enabled(ids::DetailSlotsNeeded));
    view.caption = h.controls.caption();
    return view;
}

// Compares group by group, so a failure tells whether choices, derived values or cleared fields
// went wrong. Tests where the captions should differ compare the groups themselves.
void expectSameWindow(const WindowView& actual, const WindowView& expected)
{
    EXPECT_EQ(actual.choices, expected.choices);
    EXPECT_EQ(actual.derived, expected.derived);
    EXPECT_EQ(actual.cleared, expected.cleared);
    EXPECT_EQ(actual.caption, expected.caption);
}

// Small enough to count list indexes by hand; index 0 in each list is the blank entry. A "0" in
// the third mark column keeps a piece out of the male lists, in the fourth out of the female
// lists, and in the second out of the gunner lists. The first argument of defence and slots is a
// level counted from 0, so h-female has defence 23 and two slots at level 4.
std::vector<CatalogueRow> catalogueRows()
{
    return {
        CatalogueRow::piece("頭", "h-any").defence(0, 10).defence(3, 13).slots(0, 1).slots(3, 3).skill(31, 2),
        CatalogueRow::piece("頭", "h-female")
            .defence(0, 20)
            .defence(3, 23)
            .slots(3, 2)
            .resistance(0, 3)
            .marks("*", "*", "0", "*"),
        CatalogueRow::piece("頭", "h-male").defence(0, 30).marks("*", "*", "*", "0"),
        CatalogueRow::piece("胴", "b-blade").defence(0, 5).marks("*", "0", "*", "*"),
        CatalogueRow::piece("胴", "b-gunner")
            .defence(0, 40)
            .skill(31, 4)
            .slots(0, 1)
            .marks("0", "*", "*", "*"),
        CatalogueRow::piece("腰", "w-mark").bodyRepeat().defence(0, 2),
        CatalogueRow::piece("脚", "l-three").defence(0, 3).slots(0, 3).skill(32, 6),
    };
}

// A harness whose file dialogs answer with paths in its folder.
class SetCommands : public ::testing::Test {
protected:
    // Built anew for each test, so no choice, caption or queued answer carries over from another
    // one.
    DialogHarness h { catalogueRows() };

    // The answer must be queued before the click, because the click is what asks for the file
    // name. The path comes back whether or not the save worked; checking that is left to the
    // caller.
    std::string save(const std::string& name)
    {
        const std::string path = h.folder.file(name);
        h.platform.saveAnswers.push_back(path);
        h.click(ids::SaveButton);
        return path;
    }
    // Same order as in save: first the answer, then the click that uses it up.
    void load(const std::string& path)
    {
        h.platform.openAnswers.push_back(path);
        h.click(ids::LoadButton);
    }

    // Female gunner, head h-female at level 4 with two decorations, the gunner body with one, no
    // arms piece, the marked waist, the three-slot legs, and weapon decorations.
    void chooseFullSet()
    {
        // The filters come first because the piece indexes below count within the filtered lists.
        h.click(ids::FemaleRadio);
        h.click(ids::GunnerRadio);
        h.choosePiece(Head, 2); // h-female under these filters
        // Index 3 is level 4, where h-female has its two slots; the level therefore has to be set
        // before the decorations.
        h.chooseLevel(Head, 3);
        h.chooseSlot(Head, 0, Wanryoku);
        h.chooseSlot(Head, 1, Shugo);
        h.choosePiece(Body, 1); // b-gunner
        h.chooseSlot(Body, 0, Goriki);
        h.choosePiece(Arms, 0);
        // The marked waist makes the body piece count twice, which gives the derived values
        // something to show after a load.
        h.choosePiece(BodyPart::Waist, 1);
        h.choosePiece(Legs, 1);
        h.chooseSlot(Legs, 2, Kairiki);
        h.chooseWeaponSlot(0, Kairiki);
        // 122 is the highest decoration index the loader accepts; 123 is among the refused cases
        // below. Weapon slot 1 stays empty so that a shifted offset would be noticed.
        h.chooseWeaponSlot(2, 122);
    }
};

TEST_F(SetCommands, UntouchedWindowSavesSixtyZeroBytesAndNamesTheFileInTheCaption)
{
    const std::string path = save("blank.dat");
    // With no filter and no choice made, each of the thirty values is 0.
    EXPECT_EQ(readBytes(path), std::string(60, '\0'));
    EXPECT_EQ(h.controls.caption(), captionFor(path));
    EXPECT_TRUE(h.platform.errors.empty());
}

TEST_F(SetCommands, SavedFileHoldsTheFiltersAndEveryChoiceAtItsOffset)
{
    chooseFullSet();
    const std::string bytes = readBytes(save("full.dat"));
    // The layout is gender at 0, class at 2, five pieces from 4, five levels from 14, three slots
    // for each part from 24 and the weapon slots from 54. The third legs slot, for example, is at
    // 24 + 2 × (4 × 3 + 2) = 52. Levels are stored counted from 0, so level 4 is the 3 at offset
    // 14. Offsets not listed must be 0, like the arms piece at 8.
    const std::string expected
        = fileWith({ { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 1 }, { 10, 1 }, { 12, 1 }, { 14, 3 },
            { 24, Wanryoku }, { 26, Shugo }, { 30, Goriki }, { 52, Kairiki }, { 54, Kairiki }, { 58, 122 } });
    EXPECT_EQ(bytes, expected);
}

TEST_F(SetCommands, FemaleAndGunnerAreStoredAsTwoAndTwo)
{
    h.click(ids::FemaleRadio);
    h.click(ids::GunnerRadio);
    const std::string bytes = readBytes(save("filters.dat"));
    ASSERT_EQ(bytes.size(), 60u);
    // These are the first two values in the file, each with its low byte first: 02 00 02 00.
    EXPECT_EQ(bytes.substr(0, 4), fileBytes({ 2, 2 }));
}

TEST_F(SetCommands, SetSavedUnderOneFilterComesBackWithItsFilterUnderAnother)
{
    chooseFullSet();
    // Taken before the save changes the caption, which is why the caption is checked on its own
    // further down.
    const WindowView chosen = viewOf(h);
    const std::string path = save("full.dat");

    // Moves the window well away from the saved set. Under the male filter h-female is not even
    // listed, so the load has to switch the filters before it picks the piece by index.
    h.click(ids::MaleRadio);
    h.click(ids::BlademasterRadio);
    h.choosePiece(Head, 1);
    h.choose(ids::SkillSearchCombo, 31);
    load(path);

    EXPECT_TRUE(h.platform.errors.empty());
    EXPECT_EQ(h.dialog.genderFilter(), 2);
    EXPECT_EQ(h.dialog.classFilter(), 2);
    EXPECT_TRUE(h.controls.isChecked(ids::FemaleRadio));
    EXPECT_FALSE(h.controls.isChecked(ids::MaleRadio));
    EXPECT_TRUE(h.controls.isChecked(ids::GunnerRadio));
    EXPECT_FALSE(h.controls.isChecked(ids::BlademasterRadio));
    // h-male is gone from the list, so index 2 means h-female again, as it did when the set was
    // saved.
    EXPECT_EQ(h.items(ids::PieceCombo[0]), (std::vector<std::string> { "", "h-any", "h-female" }));

    // Everything the choices determine is as the user left it; only the caption moved on.
    const WindowView loaded = viewOf(h);
    EXPECT_EQ(loaded.choices, chosen.choices);
    EXPECT_EQ(loaded.derived, chosen.derived);
    EXPECT_EQ(loaded.caption, captionFor(path));
    // 23 is the defence of h-female at level 4, not its 20 at level 1, so the level came back too.
    EXPECT_EQ(h.grid(DefenceRow, 0), 23);
    // One for the body itself and one for the marked waist.
    EXPECT_EQ(h.dialog.build().bodyMultiplier(), 2);
}

TEST_F(SetCommands, LoadLeavesTheDetailPanelAndSearchListsEmpty)
{
    chooseFullSet();
    const std::string path = save("full.dat");
    // The search fills its lists and the decoration chosen next fills the detail panel. The
    // assertion on the name makes sure there really is something for the load to clear.
    h.choose(ids::SkillSearchCombo, 31);
    h.chooseSlot(Head, 0, Goriki);
    ASSERT_NE(h.controls.editText(ids::DetailName), "");
    load(path);

    // A window nobody has touched is the measure, so the test need not spell out what each cleared
    // field looks like.
    const DialogHarness fresh(catalogueRows());
    EXPECT_EQ(viewOf(h).cleared, viewOf(fresh).cleared);
}

TEST_F(SetCommands, LoadingTheSameFileTwiceGivesTheSameWindow)
{
    chooseFullSet();
    const std::string path = save("full.dat");
    load(path);
    const WindowView first = viewOf(h);
    // Changes the set between the loads, so the second one has work to do. The caption may be
    // compared as well, since both loads use the same path.
    h.chooseLevel(Legs, 5);
    h.choosePiece(Head, 0);
    load(path);
    expectSameWindow(viewOf(h), first);
}

TEST_F(SetCommands, TakenSetShowsWhatLoadingItsFileShowsAndNoFileNameInTheCaption)
{
    chooseFullSet();
    const std::string path = save("full.dat");
    StoredSet set;
    // The return value is the number of values read; getting the full count shows that the set was
    // decoded whole and not from a short file.
    ASSERT_EQ(decodeSetFile(readBytes(path), set), SetFileValueCount);
    load(path);
    const WindowView loaded = viewOf(h);

    // A second window with other filters, pieces and search results, so that a match with the
    // loaded one can only come from taking the set.
    DialogHarness other(catalogueRows());
    other.click(ids::MaleRadio);
    other.choosePiece(Head, 1);
    other.chooseWeaponSlot(1, Goriki);
    other.choose(ids::SkillSearchCombo, 31);
    // Takes the decoded values directly, with no file dialog and no path involved.
    ASSERT_TRUE(other.dialog.takeSet(set).ok);
    const WindowView taken = viewOf(other);
    EXPECT_EQ(taken.choices, loaded.choices);
    EXPECT_EQ(taken.derived, loaded.derived);
    EXPECT_EQ(taken.cleared, loaded.cleared);
    EXPECT_EQ(other.controls.caption(), SimulatorDialog::Caption);

    // The window that showed a file's name shows a set of no file once it takes one.
    ASSERT_EQ(h.controls.caption(), captionFor(path));
    // The set is the one already shown, so here the caption is what has to change.
    ASSERT_TRUE(h.dialog.takeSet(set).ok);
    EXPECT_EQ(h.controls.caption(), SimulatorDialog::Caption);
}

TEST_F(SetCommands, TakenSetWithAValueOutOfRangeIsRefusedWithTheReasonAndChangesNothing)
{
    chooseFullSet();
    const WindowView before = viewOf(h);
    StoredSet set;
    // Part 2 is the arms. Levels are held counted from 0, with 0 to 6 allowed, so this 7 appears
    // as level 8 in the message.
    set.parts[2].level = 7;
    const CommandResult result = h.dialog.takeSet(set);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "腕のレベル 8 が範囲外です (1～7)");
    // The window still holds the full set, so a partial reset before the refusal would show here.
    expectSameWindow(viewOf(h), before);
}

TEST(SetFileCommands, ShortFilesAndExtraBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        // From here on the fields are what is expected after the load: the two filters, the head
        // piece index and the ids of the radio buttons that must be checked.
        int gender;
        int fightingClass;
        int headPiece;
        int checkedGender;
        int checkedClass;
    };
    // Filters missing from a short file keep their present value, while missing pieces and
    // decorations become empty. Five bytes hold two whole values, so the odd fifth byte does not
    // become a head piece. The cases with head piece 3 also set both filters to 0, because only
    // the unfiltered head list reaches that index.
    const Case cases[] = {
        // Before each load: male blademaster with a head piece chosen.
        { "empty file keeps the filters and clears the set", "", 1, 1, 0, ids::MaleRadio,
            ids::BlademasterRadio },
        { "two bytes set the gender only", fileBytes({ 2 }), 2, 1, 0, ids::FemaleRadio,
            ids::BlademasterRadio },
        { "four bytes set only the filters", fileBytes({ 2, 2 }), 2, 2, 0, ids::FemaleRadio,
            ids::GunnerRadio },
        { "six bytes add the head piece", fileBytes({ 0, 0, 3 }), 0, 0, 3, ids::AnyGenderRadio,
            ids::AnyClassRadio },
        { "an odd last byte is ignored", fileBytes({ 0, 0 }) + "\x03", 0, 0, 0, ids::AnyGenderRadio,
            ids::AnyClassRadio },
        { "bytes after the sixtieth are ignored", fileWith({ { 4, 3 } }) + std::string(10, '\xFF'), 0, 0, 3,
            ids::AnyGenderRadio, ids::AnyClassRadio },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h(catalogueRows());
        h.click(ids::MaleRadio);
        h.click(ids::BlademasterRadio);
        h.choosePiece(Head, 1);
        // A decoration and a body piece are chosen as well, so the checks at the end can tell that
        // values the file lacks were cleared and not just left alone.
        h.chooseSlot(Head, 0, Wanryoku);
        h.choosePiece(Body, 1);
        const std::string path = h.folder.write("short.dat", c.bytes);
        h.platform.openAnswers.push_back(path);
        h.click(ids::LoadButton);

        EXPECT_TRUE(h.platform.errors.empty());
        EXPECT_EQ(h.controls.caption(), captionFor(path));
        EXPECT_EQ(h.dialog.genderFilter(), c.gender);
        EXPECT_EQ(h.dialog.classFilter(), c.fightingClass);
        EXPECT_TRUE(h.controls.isChecked(c.checkedGender));
        EXPECT_TRUE(h.controls.isChecked(c.checkedClass));
        // The build and the combo box are checked separately, since each could be right while the
        // other is stale.
        EXPECT_EQ(h.dialog.build().part(Head).pieceIndex, c.headPiece);
        EXPECT_EQ(h.controls.selection(ids::PieceCombo[0]), c.headPiece);
        EXPECT_EQ(h.dialog.build().part(Head).slotChoice[0], 0);
        EXPECT_EQ(h.dialog.build().part(Body).pieceIndex, 0);
        EXPECT_EQ(h.controls.selection(ids::PieceCombo[1]), 0);
    }
}

// A file the window cannot use is refused before anything is reset.
TEST(SetFileCommands, RefusedFileLeavesSetFiltersAndCaptionAsTheyWere)
{
    struct Case {
        const char* name;
        // A function and not a fixed path, because each case gets a harness with its own folder
        // and the file has to be made there.
        std::function<std::string(const TempFolder&)> make;
    };
    const Case cases[] = {
        { "missing file", [](const TempFolder& f) { return f.file("missing.dat"); } },
        { "directory",
            [](const TempFolder& f) {
                fs::create_directory(f.file("folder.dat"));
                return f.file("folder.dat");
            } },
        { "link to a device",
            [](const TempFolder& f) {
                // Reading /dev/zero never reaches an end, so a loader that read until end of file
                // would hang here instead of failing.
                fs::create_symlink("/dev/zero", f.file("zero.dat"));
                return f.file("zero.dat");
            } },
        { "gender 3",
            [](const TempFolder& f) {
                return f.write("g.dat", fileWith({ { 0, 3 } }));
            } },
        { "class 3",
            [](const TempFolder& f) {
                return f.write("c.dat", fileWith({ { 2, 3 } }));
            } },
        // Under 男 the head catalogue holds the blank, h-any and h-male: index 3 exists only under 指定なし.
        { "head piece past the male catalogue",
            [](const TempFolder& f) {
                // The check has to use the filter stored in the file, not the one now active in
                // the window.
                return f.write("h.dat", fileWith({ { 0, 1 }, { 4, 3 } }));
            } },
        { "body piece past the gunner catalogue",
            [](const TempFolder& f) {
                // Under the gunner filter the body list holds only the blank and b-gunner, so
                // index 2 is one past its end.
                return f.write("b.dat", fileWith({ { 2, 2 }, { 6, 2 } }));
            } },
        { "head piece 0xFFFF",
            [](const TempFolder& f) {
                // As an unsigned value this is 65535 and as a signed one -1; neither may be used
                // as an index.
                return f.write("n.dat", fileWith({ { 4, 0xFFFF } }));
            } },
        { "arms level 7",
            [](const TempFolder& f) {
                // One past the highest stored level, 6. Offset 18 is the third of the levels that
                // start at 14.
                return f.write("l.dat", fileWith({ { 18, 7 } }));
            } },
        { "arms slot 3 decoration 123",
            [](const TempFolder& f) {
                // One past the highest decoration index, 122. Offset 40 is the last arms slot: 24
                // + 2 × (2 × 3 + 2).
                return f.write("d.dat", fileWith({ { 40, 123 } }));
            } },
        { "weapon slot 3 decoration 123",
            [](const TempFolder& f) {
                return f.write("w.dat", fileWith({ { 58, 123 } }));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h(catalogueRows());
        h.click(ids::FemaleRadio);
        h.choosePiece(Head, 2);
        h.chooseLevel(Head, 3);
        h.chooseSlot(Head, 1, Shugo);
        // Saving first puts a file name in the caption, so a refused load that changed the caption
        // would be noticed.
        h.platform.saveAnswers.push_back(h.folder.file("before.dat"));
        h.click(ids::SaveButton);
        // These changes come after the save, so the window no longer matches before.dat, and the
        // search lists hold something a reset would wipe.
        h.choose(ids::SkillSearchCombo, 32);
        h.chooseLevel(Arms, 2);
        const WindowView before = viewOf(h);
        ASSERT_EQ(before.caption, captionFor(h.folder.file("before.dat")));

        const std::string path = c.make(h.folder);
        h.platform.openAnswers.push_back(path);
        h.click(ids::LoadButton);

        // Exactly one message, and it has to name the file that was refused.
        ASSERT_EQ(h.platform.errors.size(), 1u);
        EXPECT_NE(h.platform.errors[0].find(path), std::string::npos) << h.platform.errors[0];
        expectSameWindow(viewOf(h), before);
    }
}

TEST_F(SetCommands, SetFromAThreeSlotPieceLosesTheSlotsTheCatalogueNoLongerGives)
{
    h.choosePiece(Legs, 1);
    h.chooseSlot(Legs, 0, Wanryoku);
    h.chooseSlot(Legs, 1, Kairiki);
    h.chooseSlot(Legs, 2, Goriki);
    // 1 + 3 + 5 points from the three decorations; the legs piece itself gives points only to
    // system 32.
    ASSERT_EQ(h.dialog.build().points(PointRow::Total)[31], 9);
    const std::string path = save("legs.dat");

    std::vector<CatalogueRow> changed = catalogueRows();
    // The last row is l-three, which now has one slot instead of three at its first level.
    changed.back().slots(0, 1);
    DialogHarness other(changed);
    other.platform.openAnswers.push_back(path);
    other.click(ids::LoadButton);

    // Lost slots are no reason to refuse the file: it loads without a message and the surplus
    // decorations are dropped.
    ASSERT_TRUE(other.platform.errors.empty());
    const auto& legsSlots = ids::SlotCombo[4];
    EXPECT_EQ(other.controls.selection(legsSlots[0]), Wanryoku);
    EXPECT_TRUE(other.controls.isEnabled(legsSlots[0]));
    // A dropped decoration must go from the combo box and from the build alike, or it would still
    // count towards the skills while its slot is disabled.
    for (int slot : { 1, 2 }) {
        EXPECT_EQ(other.controls.selection(legsSlots[static_cast<size_t>(slot)]), 0);
        EXPECT_FALSE(other.controls.isEnabled(legsSlots[static_cast<size_t>(slot)]));
        EXPECT_EQ(other.dialog.build().part(Legs).slotChoice[static_cast<size_t>(slot)], 0);
    }
    // Only the point from the first slot is left of the former 9.
    EXPECT_EQ(other.dialog.build().points(PointRow::Total)[31], 1);
}

TEST_F(SetCommands, CancelledDialogsChangeNothing)
{
    chooseFullSet();
    const std::string path = save("kept.dat");
    // Listing the folder before and after shows that a cancelled save creates no file.
    const std::set<std::string> files = entriesOf(h.folder.path());
    const WindowView before = viewOf(h);

    // An empty optional is the answer of a dialog that was cancelled.
    h.platform.saveAnswers.push_back(std::nullopt);
    h.click(ids::SaveButton);
    h.platform.openAnswers.push_back(std::nullopt);
    h.click(ids::LoadButton);

    EXPECT_TRUE(h.platform.errors.empty());
    EXPECT_EQ(entriesOf(h.folder.path()), files);
    expectSameWindow(viewOf(h), before);
}

TEST_F(SetCommands, SaveReplacesAnExistingFileWhole)
{
    // Longer than the sixty bytes of a set file, so writing over it without cutting it off would
    // leave old bytes at the end.
    const std::string path = h.folder.write("old.dat", std::string(100, '\x55'));
    h.click(ids::FemaleRadio);
    save("old.dat");
    EXPECT_EQ(readBytes(path), fileWith({ { 0, 2 } }));
    // Besides the catalogue only the saved file may be there, so a temporary file left behind
    // would fail the test.
    EXPECT_EQ(entriesOf(h.folder.path()), (std::set<std::string> { "old.dat", CatalogueFileName }));
}

TEST(SetFileCommands, SaveThatCannotBeWrittenIsReportedAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<std::string(const TempFolder&)> make;
    };
    const Case cases[] = {
        { "folder missing", [](const TempFolder& f) { return f.file("no-such-folder/set.dat"); } },
        { "a folder in the way",
            [](const TempFolder& f) {
                // A folder with something in it stands under the chosen name, so no file can take
                // its place.
                fs::create_directories(f.file("taken.dat/inside"));
                return f.file("taken.dat");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h(catalogueRows());
        // A first save that works gives the caption a name, which the failed save must then leave
        // alone.
        h.platform.saveAnswers.push_back(h.folder.file("first.dat"));
        h.click(ids::SaveButton);
        const std::string caption = h.controls.caption();
        const std::string path = c.make(h.folder);
        // Listed only after the case has been prepared, because the preparation itself may add a
        // folder.
        const std::set<std::string> files = entriesOf(h.folder.path());

        h.click(ids::FemaleRadio);
        h.platform.saveAnswers.push_back(path);
        h.click(ids::SaveButton);

        ASSERT_EQ(h.platform.errors.size(), 1u);
        EXPECT_NE(h.platform.errors[0].find(path), std::string::npos) << h.platform.errors[0];
        EXPECT_EQ(h.controls.caption(), caption);
        EXPECT_EQ(entriesOf(h.folder.path()), files); // no half-written file left behind
    }
}

TEST_F(SetCommands, SaveIntoAReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from writing";
    // A folder of its own is locked and not the harness folder, which also holds the catalogue.
    const fs::path folder = h.folder.path() / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "set.dat").string();
    // Gender 1 here and 2 in the window, so the old bytes cannot be mistaken for newly saved ones.
    const std::string old = fileWith({ { 0, 1 }, { 4, 2 } });
    // The stream is a temporary, so it is closed and the bytes are written out at the end of this
    // statement, before the folder is locked.
    std::ofstream(path, std::ios::binary) << old;
    ::chmod(folder.c_str(), 0555);

    h.click(ids::FemaleRadio);
    h.platform.saveAnswers.push_back(path);
    h.click(ids::SaveButton);
    ::chmod(folder.c_str(), 0755);

    // Checked only once the permissions are back: a failing assertion leaves the test at once, and
    // a folder still locked could not be emptied.
    ASSERT_EQ(h.platform.errors.size(), 1u);
    EXPECT_NE(h.platform.errors[0].find(path), std::string::npos);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(entriesOf(folder), std::set<std::string> { "set.dat" });
    // Nothing was saved successfully in this test, so the caption is still the empty one it began
    // with.
    EXPECT_EQ(h.controls.caption(), "");
}

// The same on a file system mounted read-only, which stops root too.
TEST_F(SetCommands, SaveOntoAReadOnlyFileSystemKeepsTheOldFile)
{
    // The mount may not be possible where the tests run; the test is then skipped with the reason
    // and does not fail.
    testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const std::string old = fileWith({ { 0, 1 }, { 4, 2 } });
    // The old file has to be written before the disk becomes read-only.
    const std::string path = disk.write("set.dat", old);
    ASSERT_TRUE(disk.makeReadOnly());

    h.click(ids::FemaleRadio);
    h.platform.saveAnswers.push_back(path);
    h.click(ids::SaveButton);

    ASSERT_EQ(h.platform.errors.size(), 1u);
    EXPECT_NE(h.platform.errors[0].find(path), std::string::npos);
    // The message gives the cause as well as the path, so the user can tell a read-only disk from
    // other failures.
    EXPECT_NE(h.platform.errors[0].find("読み取り専用のファイルシステムです"), std::string::npos);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(h.controls.caption(), "");
}

} // namespace
} // namespace varn
