#pragma once

// Reader of the comma-separated armour catalogue (code page 932, 162 fields a line, a header line
// naming the skill systems, then one line per piece).
//
// Fields are read strictly one after another and a line end only ends a field, so a line with a
// wrong number of fields shifts every later field; that is the file format users' catalogues
// are written for, and the reader keeps it.

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/armor_piece.h"
#include "catalogue/catalogue_text.h"

namespace varn {

inline constexpr int ColumnCount = 162;
inline constexpr int DataRowCount = 1202;
inline constexpr const char* CatalogueFileName = "varn_all_s.csv";
// Far beyond any catalogue (1203 lines of 162 fields); a larger file is something else.
inline constexpr size_t CatalogueSizeLimit = size_t { 64 } << 20;

// Splits catalogue bytes into fields. A CR LF pair reads as one line end; a lone CR is text.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    // The next field, "0" when it is empty. Nothing once the end of the file is reached with no
    // field left: right at the end, or after a line end. A field cut by the end of the file counts.
    std::optional<std::string> readField();

    // The same without a copy: the view points into the bytes, or at a static "0".
    std::optional<std::string_view> readFieldView();

private:
    std::string_view bytes_;
    size_t pos_ = 0;
    bool afterComma_ = false;
};

// atoi-like: leading white space, an optional sign, then digits up to the first other character;
// no digits gives 0, and values beyond the 32-bit range are clamped to it.
int parseNumber(std::string_view field);

struct CatalogueLoadResult {
    bool opened = false;
    std::string error; // why the file could not be read, when it could not (UTF-8)
    // Text the file held that could not be taken as it stands; the file was read all the same.
    std::optional<TextProblem> textProblem;
    // The file was read and holds no piece at all (an empty file, one of NUL bytes, a header only).
    bool noPieces = false;
};

// Reads the header into the skill names and appends every data row to the master catalogue of
// its part (each master is expected to hold just its blank record). The end of the file ends the
// load; a row cut short by it is dropped; rows beyond a part's 255 places are read and dropped.
void loadCatalogueBytes(std::string_view bytes, GameCatalogue& catalogue);

// Reads the file at `path` into `catalogue` as above, a UTF-8 file converted to code page 932
// first (catalogue_text.h). A file that cannot be read leaves the catalogue untouched and says why.
CatalogueLoadResult loadCatalogueFile(const std::string& path, GameCatalogue& catalogue);

} // namespace varn
