/*
 * Fills the master catalogues and skill names from the catalogue file in one forward pass. The
 * file is read whole and brought to code page 932 before parsing, since part names are compared in
 * that encoding. One FieldReader carries the position through header and rows, so every field must
 * be consumed in order, even when its value is unwanted. The first field of a row picks the
 * master, and the rest go through a column table into a scratch piece that is appended once
 * complete.
 */
#include "catalogue/catalogue_reader.h"

#include <algorithm>

#include <array>
#include <climits>

#include "files/file_io.h"

namespace varn {
namespace {

constexpr int FirstSkillColumn = 26;
constexpr int BodyRepeatColumn = 98;
// Seven levels of nine columns start here: 99 + 7 * 9 = 162, which is exactly ColumnCount.
// Changing one of these constants means changing the others with it.
constexpr int FirstMaterialColumn = 99;
constexpr int ColumnsPerLevel = 9; // four name/count pairs, then the price

// The match is on exact bytes, so surrounding spaces or an empty field, which arrives as "0", name
// no part.
std::optional<BodyPart> partNamed(std::string_view text)
{
    for (BodyPart part : AllParts) {
        if (text == partName(part))
            return part;
    }
    return std::nullopt;
}

enum class ColumnKind : unsigned char {
    Name,
    Defence,
    Slots,
    Resistance,
    BlademasterMark,
    GunnerMark,
    MaleMark,
    FemaleMark,
    Rarity,
    Skill,
    RepeatMark,
    MaterialName,
    MaterialCount,
    Price
};

// Default values describe column 0, the part name. It has no entry of its own because readRecord
// starts at column 1 and never looks it up.
struct ColumnPlace {
    ColumnKind kind = ColumnKind::Name;
    unsigned char index = 0; // level, resistance or skill system
    unsigned char material = 0; // material position
};

// Where each column of a data row goes, worked out once instead of per field.
constexpr std::array<ColumnPlace, ColumnCount> columnPlaces()
{
    std::array<ColumnPlace, ColumnCount> places {};
    auto at = [](ColumnKind kind, int index, int material = 0) {
        return ColumnPlace { kind, static_cast<unsigned char>(index), static_cast<unsigned char>(material) };
    };
    places[1] = at(ColumnKind::Name, 0);
    for (int level = 0; level < LevelCount; ++level) {
        // Defence and slots alternate, so level 0 takes columns 2 and 3 and level 6 takes 14 and
        // 15, just before the resistances at 16.
        places[static_cast<size_t>(2 + 2 * level)] = at(ColumnKind::Defence, level);
        places[static_cast<size_t>(3 + 2 * level)] = at(ColumnKind::Slots, level);
    }
    for (int k = 0; k < ResistanceCount; ++k)
        places[static_cast<size_t>(16 + k)] = at(ColumnKind::Resistance, k);
    places[21] = at(ColumnKind::BlademasterMark, 0);
    places[22] = at(ColumnKind::GunnerMark, 0);
    places[23] = at(ColumnKind::MaleMark, 0);
    places[24] = at(ColumnKind::FemaleMark, 0);
    places[25] = at(ColumnKind::Rarity, 0);
    for (int i = 0; i < SkillSystemCount; ++i)
        places[static_cast<size_t>(FirstSkillColumn + i)] = at(ColumnKind::Skill, i);
    places[BodyRepeatColumn] = at(ColumnKind::RepeatMark, 0);
    for (int level = 0; level < LevelCount; ++level) {
        // For level 2, first is 99 + 9 * 2 = 117: names sit at 117, 119, 121 and 123, their counts
        // one column after each, and the price at 125.
        const int first = FirstMaterialColumn + ColumnsPerLevel * level;
        for (int j = 0; j < MaterialsPerLevel; ++j) {
            places[static_cast<size_t>(first + 2 * j)] = at(ColumnKind::MaterialName, level, j);
            places[static_cast<size_t>(first + 2 * j + 1)] = at(ColumnKind::MaterialCount, level, j);
        }
        places[static_cast<size_t>(first + ColumnsPerLevel - 1)] = at(ColumnKind::Price, level);
    }
    return places;
}

// Evaluated at compile time, so a column constant that pushed an index past the array would stop
// the build.
constexpr std::array<ColumnPlace, ColumnCount> ColumnPlaces = columnPlaces();

// The column must lie in 0..161, as the lookup is unchecked. Text fields are copied into the
// piece's own strings, so the piece does not depend on the bytes behind the view.
void storeColumn(ArmorPiece& piece, int column, std::string_view field)
{
    const ColumnPlace place = ColumnPlaces[static_cast<size_t>(column)];
    const size_t i = place.index;
    switch (place.kind) {
    case ColumnKind::Name:
        piece.name = field;
        break;
    case ColumnKind::Defence:
        piece.defence[i] = parseNumber(field);
        break;
    case ColumnKind::Slots:
        piece.slotCount[i] = parseNumber(field);
        break;
    case ColumnKind::Resistance:
        piece.resistance[i] = parseNumber(field);
        break;
    case ColumnKind::BlademasterMark:
        piece.blademasterMark = field;
        break;
    case ColumnKind::GunnerMark:
        piece.gunnerMark = field;
        break;
    case ColumnKind::MaleMark:
        piece.maleMark = field;
        break;
    case ColumnKind::FemaleMark:
        piece.femaleMark = field;
        break;
    case ColumnKind::Rarity:
        piece.rarity = parseNumber(field);
        break;
    case ColumnKind::Skill:
        piece.skillPoints[i] = parseNumber(field);
        break;
    case ColumnKind::RepeatMark:
        piece.bodyRepeatMark = field;
        break;
    case ColumnKind::MaterialName:
        piece.materialName[i][place.material] = field;
        break;
    case ColumnKind::MaterialCount:
        piece.materialCount[i][place.material] = parseNumber(field);
        break;
    case ColumnKind::Price:
        piece.price[i] = parseNumber(field);
        break;
    }
}

// Reads columns 1..161 of one data row; false when the file ends first.
bool readRecord(FieldReader& reader, ArmorPiece& piece)
{
    for (int column = 1; column < ColumnCount; ++column) {
        std::optional<std::string_view> field = reader.readFieldView();
        // The piece is then part new and part left from the row before, so the caller must not
        // append it.
        if (!field)
            return false;
        storeColumn(piece, column, *field);
    }
    return true;
}

} // namespace

std::optional<std::string> FieldReader::readField()
{
    std::optional<std::string_view> field = readFieldView();
    if (!field)
        return std::nullopt;
    return std::string(*field);
}

std::optional<std::string_view> FieldReader::readFieldView()
{
    static constexpr std::string_view EmptyField = "0";
    const size_t size = bytes_.size();
    if (pos_ >= size) {
        // The flag tells "a," from "a" at the end of the bytes: the first gives "a", then "0",
        // then nothing; the second gives "a", then nothing. Clearing it makes the extra field
        // appear only once.
        if (!afterComma_)
            return std::nullopt;
        afterComma_ = false; // "a," at the very end still holds an empty last field
        return EmptyField;
    }
    const size_t start = pos_;
    size_t end = start;
    size_t next = size;
    afterComma_ = false;
    for (; end < size; ++end) {
        const char c = bytes_[end];
        if (c == ',') {
            afterComma_ = true;
            next = end + 1;
            break;
        }
        if (c == '\n') {
            next = end + 1;
            break;
        }
        // Here end stays on the CR, which keeps it out of the field, while next skips both bytes:
        // "12\r\n" gives "12" and moves on by four.
        if (c == '\r' && end + 1 < size && bytes_[end + 1] == '\n') {
            next = end + 2;
            break;
        }
    }
    pos_ = next;
    // Covers an empty field between commas and a blank line alike; "a,,b" reads as "a", "0", "b".
    if (end == start)
        return EmptyField;
    return bytes_.substr(start, end - start);
}

int parseNumber(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    // Accumulated as a negative number so that INT_MIN itself fits.
    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        // Once past -(2^40) further digits are skipped but still consumed. The value is by then
        // far outside the int range, so clamping gives the right limit, and the multiplication
        // cannot overflow long long.
        if (value > -(1LL << 40))
            value = value * 10 - (field[i] - '0');
    }
    if (!negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void loadCatalogueBytes(std::string_view bytes, GameCatalogue& catalogue)
{
    // Set before any field is read, so that even a load that ends early makes the working
    // catalogues be derived again.
    catalogue.workingFilterKey = -1;
    FieldReader reader(bytes);
    for (int column = 0; column < ColumnCount; ++column) {
        std::optional<std::string> field = reader.readField();
        if (!field)
            return;
        // Columns 26..98 map to names 0..72, the last being the body-repeat label. Other header
        // fields are read only to advance the reader.
        if (column >= FirstSkillColumn && column <= BodyRepeatColumn)
            catalogue.skillNames[static_cast<size_t>(column - FirstSkillColumn)] = std::move(*field);
    }

    ArmorPiece piece; // every column is written, so one scratch record serves all rows
    // The limit counts passes, not stored pieces: a blank line or an unknown part text uses one up
    // as well.
    for (int row = 0; row < DataRowCount; ++row) {
        std::optional<std::string_view> partText = reader.readFieldView();
        if (!partText)
            return;
        std::optional<BodyPart> part = partNamed(*partText);
        if (!part)
            continue; // an unknown part text uses up just this one field
        if (!readRecord(reader, piece))
            return;
        // A part already holding 255 pieces drops the row; it has been read in full so the
        // following rows stay aligned.
        catalogue.masterOf(*part).append(piece);
    }
}

CatalogueLoadResult loadCatalogueFile(const std::string& path, GameCatalogue& catalogue)
{
    CatalogueLoadResult result;
    std::string bytes;
    // On failure the function returns before anything touches the catalogue, so its earlier
    // contents and filter key stay as they were.
    const FileResult read = readRegularFile(path, CatalogueSizeLimit, LongerFile::Refuse, bytes);
    if (!read.ok) {
        result.error = read.error;
        return result;
    }
    CatalogueText text = catalogueTextOf(std::move(bytes));
    // The reader's views point into text.cp932, which must stay alive and unchanged during this
    // call; whatever the catalogue keeps is copied out.
    loadCatalogueBytes(text.cp932, catalogue);
    result.opened = true;
    result.textProblem = std::move(text.problem);
    // Each master holds its blank record.
    result.noPieces = std::all_of(catalogue.master.begin(), catalogue.master.end(),
        [](const PartCatalogue& part) { return part.count <= 1; });
    return result;
}

} // namespace varn
