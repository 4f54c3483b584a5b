#include "catalogue/catalogue_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "text/cp932.h"

namespace varn {
namespace {

constexpr int FirstSkillColumn = 26;
constexpr int BodyRepeatColumn = 98;
constexpr int FirstMaterialColumn = 99;
constexpr int ColumnsPerLevel = 9;  // four name/count pairs, then the price

std::optional<BodyPart> partNamed(const std::string& text)
{
    static const std::array<std::string, PartCount> names = {text::cp932("頭"), text::cp932("胴"),
        text::cp932("腕"), text::cp932("腰"), text::cp932("脚")};
    for (int i = 0; i < PartCount; ++i) {
        if (text == names[static_cast<size_t>(i)])
            return AllParts[static_cast<size_t>(i)];
    }
    return std::nullopt;
}

void storeColumn(ArmorPiece& piece, int column, std::string&& field)
{
    if (column == 1) {
        piece.name = std::move(field);
    } else if (column < 16) {
        size_t level = static_cast<size_t>((column - 2) / 2);
        (column % 2 == 0 ? piece.defence : piece.slotCount)[level] = parseNumber(field);
    } else if (column < 21) {
        piece.resistance[static_cast<size_t>(column - 16)] = parseNumber(field);
    } else if (column == 21) {
        piece.blademasterMark = std::move(field);
    } else if (column == 22) {
        piece.gunnerMark = std::move(field);
    } else if (column == 23) {
        piece.maleMark = std::move(field);
    } else if (column == 24) {
        piece.femaleMark = std::move(field);
    } else if (column == 25) {
        piece.rarity = parseNumber(field);
    } else if (column < BodyRepeatColumn) {
        piece.skillPoints[static_cast<size_t>(column - FirstSkillColumn)] = parseNumber(field);
    } else if (column == BodyRepeatColumn) {
        piece.bodyRepeatMark = std::move(field);
    } else {
        int offset = column - FirstMaterialColumn;
        size_t level = static_cast<size_t>(offset / ColumnsPerLevel);
        int within = offset % ColumnsPerLevel;
        if (within == ColumnsPerLevel - 1) {
            piece.price[level] = parseNumber(field);
        } else {
            size_t material = static_cast<size_t>(within / 2);
            if (within % 2 == 0)
                piece.materialName[level][material] = std::move(field);
            else
                piece.materialCount[level][material] = parseNumber(field);
        }
    }
}

// Reads columns 1..161 of one data row; false when the file ends first.
bool readRecord(FieldReader& reader, ArmorPiece& piece)
{
    for (int column = 1; column < ColumnCount; ++column) {
        std::optional<std::string> field = reader.readField();
        if (!field)
            return false;
        storeColumn(piece, column, std::move(*field));
    }
    return true;
}

}  // namespace

std::optional<std::string> FieldReader::readField()
{
    const size_t size = bytes_.size();
    if (pos_ >= size) {
        if (!afterComma_)
            return std::nullopt;
        afterComma_ = false;  // "a," at the very end still holds an empty last field
        return std::string("0");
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
        if (c == '\r' && end + 1 < size && bytes_[end + 1] == '\n') {
            next = end + 2;
            break;
        }
    }
    pos_ = next;
    if (end == start)
        return std::string("0");
    return std::string(bytes_.substr(start, end - start));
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
    FieldReader reader(bytes);
    for (int column = 0; column < ColumnCount; ++column) {
        std::optional<std::string> field = reader.readField();
        if (!field)
            return;
        if (column >= FirstSkillColumn && column <= BodyRepeatColumn)
            catalogue.skillNames[static_cast<size_t>(column - FirstSkillColumn)] = std::move(*field);
    }

    ArmorPiece piece;  // every column is written, so one scratch record serves all rows
    for (int row = 0; row < DataRowCount; ++row) {
        std::optional<std::string> partText = reader.readField();
        if (!partText)
            return;
        std::optional<BodyPart> part = partNamed(*partText);
        if (!part)
            continue;  // an unknown part text uses up just this one field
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return result;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error = std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    loadCatalogueBytes(bytes, catalogue);
    result.opened = true;
    return result;
}

}  // namespace varn
