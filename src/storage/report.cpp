/*
 * Fills printf-style templates from the set in three stages: a line for each part with its piece,
 * level and decorations; the totals and activated skills; then the materials and price of each
 * level up to the chosen one. texts() supplies the labelled templates in code page 932, and the
 * pieces are appended with plain line feeds, which are turned into CR LF once at the end.
 */
#include "storage/report.h"

#include "catalogue/decorations.h"
#include "text/cp932.h"
#include "text/format.h"

namespace varn {
namespace {

struct ReportTexts {
    std::array<std::string, PartCount> setLine; // "頭:%-22s Lv:%d %-8s %-8s %-8s"
    std::array<std::string, PartCount> heading; // "頭:%s"
    std::array<std::string, StatRowCount> total; // "防御力:%d／" ..., in report order
    std::string activatedHeading;
};

const ReportTexts& texts()
{
    // Built on the first call and kept, so later reports convert nothing again.
    static const ReportTexts t = [] {
        ReportTexts r;
        for (size_t p = 0; p < PartCount; ++p) {
            r.setLine[p] = text::cp932(std::string(PartNamesUtf8[p]) + ":%-22s Lv:%d %-8s %-8s %-8s\n");
            r.heading[p] = text::cp932(std::string(PartNamesUtf8[p]) + ":%s\n");
        }
        // The extra line feed leaves a blank line between the last part and the totals.
        r.setLine[PartCount - 1] += "\n";
        r.total = { text::cp932("防御力:%d／"), text::cp932("火耐性:%d／"), text::cp932("水耐性:%d／"),
            text::cp932("氷耐性:%d／"), text::cp932("雷耐性:%d／"), text::cp932("龍耐性:%d\n\n") };
        r.activatedHeading = text::cp932("発動スキル:\n");
        return r;
    }();
    return t;
}

} // namespace

std::string buildReport(const BuildState& build, const GameCatalogue& catalogue)
{
    const ReportTexts& t = texts();
    const DecorationTable& decorations = decorationTable();
    std::string report;

    for (BodyPart part : AllParts) {
        const PartSelection& selection = build.part(part);
        const size_t p = static_cast<size_t>(partSlot(part));
        // The choice indexes the table directly, so it must already be a valid row. The returned
        // pointer is used while `decorations` is still in scope.
        auto slotName = [&](size_t slot) {
            return decorations[static_cast<size_t>(selection.slotChoice[slot])].name.c_str();
        };
        report += text::formatBytes(t.setLine[p].c_str(), selectedPiece(build, catalogue, part).name.c_str(),
            selection.level + 1, slotName(0), slotName(1), slotName(2));
    }

    // The totals run defence, fire, water, ice, thunder, dragon: not the grid's row order.
    const StatRow order[] = { DefenceRow, FireRow, WaterRow, IceRow, ThunderRow, DragonRow };
    // `order` and t.total run in parallel: entry i of one labels entry i of the other, so a change
    // to either order must be made in both.
    for (size_t i = 0; i < StatRowCount; ++i)
        report += text::formatBytes(
            t.total[i].c_str(), build.statGrid[static_cast<size_t>(statCell(order[i], TotalColumn))]);

    report += t.activatedHeading;
    for (const std::string& skill : build.activatedSkills)
        report += skill + "\n";
    report += "\n\n";

    for (BodyPart part : AllParts) {
        const ArmorPiece& piece = selectedPiece(build, catalogue, part);
        report
            += text::formatBytes(t.heading[static_cast<size_t>(partSlot(part))].c_str(), piece.name.c_str());
        // Levels are stored from 0 and the chosen one is included: a stored level of 2 prints Lv
        // 1, Lv 2 and Lv 3.
        for (int level = 0; level <= build.part(part).level; ++level) {
            const size_t l = static_cast<size_t>(level);
            report += text::formatBytes("Lv %d\t", level + 1);
            for (size_t j = 0; j < MaterialsPerLevel; ++j)
                report += text::formatBytes(
                    "%-20sx%d\t", piece.materialName[l][j].c_str(), piece.materialCount[l][j]);
            report += text::formatBytes("%6d[z]\n", piece.price[l]);
        }
    }
    return text::withCrLf(report);
}

} // namespace varn
