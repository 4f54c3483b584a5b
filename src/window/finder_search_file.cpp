/*
 * Writes search conditions as a UTF-8 text of one item a line, reads such a text back, and makes a
 * one-line label of the same conditions. Writer and reader mirror each other: nameText quotes what
 * unquote undoes, and both sides use the same word tables, so item words and escapes must change
 * together. The reader's callback fills the conditions line by line and returns a message to end
 * the read, so one refused line means no conditions at all. Names are held against the catalogue
 * passed in, and a piece whose row and name no longer agree is refused.
 */
#include "window/finder_search_file.h"

#include <algorithm>
#include <sstream>

#include "files/file_io.h"
#include "text/cp932.h"
#include "text/headed_lines.h"

namespace varn {
namespace {

constexpr const char* Magic = SearchFileFirstLine;
// The position of a word is the value of its filter, cast both ways by the writer and the reader,
// so the order must follow the enum. The same holds for the classes, and for the elements as
// indices of the resistances.
constexpr std::array<const char*, 3> GenderWords = { "指定なし", "男", "女" };
constexpr std::array<const char*, 3> ClassWords = { "指定なし", "剣士", "ガンナー" };
constexpr std::array<const char*, ResistanceCount> ElementWords = { "火", "水", "雷", "龍", "氷" };

// `system` must be a valid row of the skill names; it is not checked here.
std::string systemName(const GameCatalogue& catalogue, int system)
{
    return text::toUtf8(catalogue.skillNames[static_cast<size_t>(system)]);
}

// The systems the catalogue names `name`, in UTF-8 as the file has it.
std::vector<int> systemsNamed(const GameCatalogue& catalogue, const std::string& name)
{
    // Names are compared after conversion, in the form the writer puts in the file, so a name with
    // damaged bytes still finds itself. Two names that differ only in such bytes look alike and
    // are both listed.
    std::vector<int> systems;
    for (int s = 0; s < SkillSystemCount; ++s)
        if (systemName(catalogue, s) == name)
            systems.push_back(s);
    return systems;
}

// The same six characters at which stream extraction splits words in the default locale, so
// targetLine and words() agree on where a word ends.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether the name must be quoted to read back as it is: as one word of a target line, or as the
// rest of a piece line (trimmed of spaces there).
bool needsQuotes(const std::string& name, bool oneWord)
{
    // An empty name would vanish from the line, a leading quote would be read as the start of a
    // quoted name, and outer spaces would be trimmed away by the reader.
    if (name.empty() || name.front() == '"' || name.front() == ' ' || name.back() == ' ')
        return true;
    // A space inside matters only where the name is a single word: "A B" is quoted in a target
    // line but stands as it is at the end of a piece line.
    return std::any_of(name.begin(), name.end(), [oneWord](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || (oneWord && c == ' ');
    });
}

std::string nameText(const std::string& name, bool oneWord)
{
    if (!needsQuotes(name, oneWord))
        return name;
    std::string out = "\"";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Line breaks must be escaped because the reader splits the text at them before it looks
        // at quotes. Bytes from 80 up pass unchanged, so Japanese names stay readable. Another
        // control byte becomes two hex digits: 1B is written as \x1B, from 1B >> 4 = 1 and 1B & 15
        // = 11, the digit B.
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out += "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) + "0123456789ABCDEF"[byte & 15];
        else
            out += c;
    }
    return out + "\"";
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Distinct from every digit value, so the caller can test for a sign below 0.
    return -1;
}

// The quoted name that starts at `pos` (on its opening "), with `pos` moved past the closing one;
// nothing when it is no quoted name.
std::optional<std::string> unquote(const std::string& text, size_t& pos)
{
    std::string name;
    // `pos` moves only on success, so after a failure the caller still has the start of the word.
    // A missing closing quote, a lone backslash at the end and an unknown escape all fail.
    for (size_t at = pos + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            pos = at + 1;
            return name;
        }
        if (c != '\\') {
            name += c;
            continue;
        }
        // Steps onto the character after the backslash, which keeps an escaped quote from ending
        // the name.
        if (++at == text.size())
            return std::nullopt;
        switch (text[at]) {
        case '"':
        case '\\':
            name += text[at];
            break;
        case 'r':
            name += '\r';
            break;
        case 'n':
            name += '\n';
            break;
        case 't':
            name += '\t';
            break;
        case 'x': {
            // Each digit's position is checked first, so an escape cut off by the end of the text
            // counts as a bad digit.
            const int high = at + 1 < text.size() ? hexDigit(text[at + 1]) : -1;
            const int low = at + 2 < text.size() ? hexDigit(text[at + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            name += static_cast<char>(high * 16 + low);
            // Passes the two digits; the loop's own step passes the x.
            at += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

template <size_t N> int wordIndex(const std::array<const char*, N>& table, const std::string& word)
{
    for (size_t i = 0; i < N; ++i)
        if (word == table[i])
            return static_cast<int>(i);
    return -1;
}

// A whole number within low..high, or nothing.
std::optional<int> number(const std::string& word, int low, int high)
{
    // Seven characters hold at most 9999999, so std::stoi below cannot overflow an int. A longer
    // number is refused, even one padded with zeros.
    if (word.empty() || word.size() > 7)
        return std::nullopt;
    size_t at = word[0] == '-' ? 1 : 0;
    // Refuses a lone minus sign, a plus sign and trailing letters, which std::stoi would throw on
    // or partly accept.
    if (at == word.size() || word.find_first_not_of("0123456789", at) != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(word);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Whether the rest of a piece line names the piece: as it stands, or quoted.
bool sameName(const std::string& written, const std::string& name)
{
    // Tried first, so that a name which itself begins with a quote also matches when it was
    // written without quoting.
    if (written == name)
        return true;
    if (!written.starts_with("\""))
        return false;
    size_t end = 0;
    const std::optional<std::string> unquoted = unquote(written, end);
    // The closing quote must be the last character: text after it means the line names something
    // else.
    return unquoted && end == written.size() && *unquoted == name;
}

// The points stay text here, so that readSearchFile checks their range and words the message.
struct TargetLine {
    int system = 0;
    std::string points; // as written
};

// The skill system and the points of a target line, or why the line names no one system. A name
// several systems share takes the system's number after it; an unknown or shared name is refused,
// never taken for one of them.
std::variant<TargetLine, std::string> targetLine(const std::string& line, const GameCatalogue& catalogue)
{
    const std::string shape = "目標は「目標 系統名 ポイント」と書きます: ";
    const std::string item = "目標";
    // The caller has already found the item to be the first word, so the search cannot fail and
    // only white space can stand before it.
    size_t pos = line.find(item) + item.size();
    while (pos < line.size() && isSpace(line[pos]))
        ++pos;
    size_t end = pos;
    while (end < line.size() && !isSpace(line[end]))
        ++end;
    const std::string word = line.substr(pos, end - pos);
    std::vector<std::string> names;
    // `word` ends at the first white space and may hold just the start of a quoted name. So
    // unquote reads from the whole line, and `after` gives the real end of the name.
    if (word.starts_with("\"")) {
        size_t after = pos;
        const std::optional<std::string> name = unquote(line, after);
        // A quoted name must be followed by white space or the line's end; otherwise the word is
        // taken as an unquoted name.
        if (name && (after == line.size() || isSpace(line[after]))) {
            names.push_back(*name);
            // Written before names were quoted, the word was the name as it stands.
            if (after == end)
                names.push_back(word);
            end = after;
        }
    }
    if (names.empty())
        names.push_back(word);
    const std::vector<std::string> rest = words(line.substr(end));
    // After the name comes either the points alone, as in "10", or the points with a system
    // number, as in "10 系統 3".
    if (word.empty() || (rest.size() != 1 && !(rest.size() == 3 && rest[1] == "系統")))
        return shape;

    // Gathers the matches of both readings without repeats; a system found twice would otherwise
    // look like a name shared by two.
    std::vector<int> systems;
    for (const std::string& name : names)
        for (int s : systemsNamed(catalogue, name))
            if (std::find(systems.begin(), systems.end(), s) == systems.end())
                systems.push_back(s);
    if (rest.size() == 3) {
        const std::optional<int> chosen = number(rest[2], 0, SkillSystemCount - 1);
        if (!chosen)
            return "系統の番号は 0～" + std::to_string(SkillSystemCount - 1) + " です: ";
        // The number only chooses among the systems bearing the name. One that belongs to another
        // name is refused, and the message tells which name it has in this catalogue.
        if (std::find(systems.begin(), systems.end(), *chosen) == systems.end())
            return "系統 " + std::to_string(*chosen) + " の名前は「"
                + text::excerptUtf8(systemName(catalogue, *chosen)) + "」です: ";
        return TargetLine { *chosen, rest[0] };
    }
    if (systems.empty())
        return "そのスキル系統はありません: ";
    // For systems 3 and 8 the message lists "3・8" and offers "系統 3" as the example to add.
    if (systems.size() > 1) {
        std::string numbers;
        for (int s : systems)
            numbers += (numbers.empty() ? "" : "・") + std::to_string(s);
        return "その名前のスキル系統が " + std::to_string(systems.size()) + " つあります (系統 " + numbers
            + ")。「系統 " + std::to_string(systems.front()) + "」のように番号を添えてください: ";
    }
    return TargetLine { systems.front(), rest[0] };
}

} // namespace

std::string writeSearchFile(const FinderConditions& c, const GameCatalogue& catalogue)
{
    std::string out = std::string(Magic) + "\n";
    for (const SkillTarget& target : c.targets) {
        const std::string name = systemName(catalogue, target.system);
        out += "目標 " + nameText(name, true) + " " + std::to_string(target.points);
        // The reader refuses a shared name without its number, so it is added exactly when more
        // than one system has the name.
        if (systemsNamed(catalogue, name).size() > 1)
            out += " 系統 " + std::to_string(target.system);
        out += "\n";
    }
    out += std::string("性別 ") + GenderWords[static_cast<size_t>(c.gender)] + "\n";
    out += std::string("職業 ") + ClassWords[static_cast<size_t>(c.fightingClass)] + "\n";
    out += "レベル " + std::to_string(c.level) + "\n";
    out += "武器スロット " + std::to_string(c.weaponSlots) + "\n";
    out += std::string("マイナススキルなし ") + (c.noNegativeSkills ? "はい" : "いいえ") + "\n";
    out += "防御力 " + std::to_string(c.minDefence) + "\n";
    // An element without a limit gets no line, and the reader leaves it without one; a limit of 0
    // is written, since it is not the same as none.
    for (size_t e = 0; e < ResistanceCount; ++e)
        if (c.minResistance[e])
            out += std::string("耐性 ") + ElementWords[e] + " " + std::to_string(*c.minResistance[e]) + "\n";
    out += "空きスロット " + std::to_string(c.minFreeSlots) + "\n";
    if (c.ownedOnly)
        out += "所持防具だけ はい\n";
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        // A piece is written with both its row and its name, so the reader can notice that the row
        // holds another piece in its catalogue.
        const auto piece = [&](const char* what, int row) {
            return std::string(what) + " " + partNameUtf8(part) + " " + std::to_string(row) + " "
                + nameText(pieceNameUtf8(catalogue, part, row), false) + "\n";
        };
        if (c.pieces.fixed[p])
            out += piece("固定", *c.pieces.fixed[p]);
        for (int row : c.pieces.excluded[p])
            out += piece("除外", row);
    }
    return out;
}

std::variant<FinderConditions, std::string> readSearchFile(
    const std::string& text, const GameCatalogue& catalogue)
{
    // Starts from the default conditions, so an item with no line keeps its default and a file
    // holding only the first line is accepted.
    FinderConditions c;
    SkillTargets targets;
    std::vector<std::string> seen; // single items already given
    const std::optional<std::string> refused = text::forEachHeadedLine(text, Magic, "セット検索",
        [&](const std::string& where, std::string& line) -> std::optional<std::string> {
            const std::vector<std::string> w = words(line);
            // Blank lines and lines whose first word begins with # are skipped; a # later in a
            // line is ordinary text.
            if (w.empty() || w[0].starts_with("#"))
                return std::nullopt;
            const std::string& item = w[0];
            // These four items may stand on several lines, so `seen` does not cover them; repeats
            // of them are refused in their own branches or by targets.add.
            const bool single = item != "目標" && item != "耐性" && item != "固定" && item != "除外";
            if (single) {
                if (std::find(seen.begin(), seen.end(), item) != seen.end())
                    return where + "「" + text::excerptUtf8(item) + "」が二度あります";
                seen.push_back(item);
            }
            const auto bad = [&](const std::string& what) {
                return where + what + "「" + text::excerptUtf8(line) + "」";
            };
            if (item == "目標") {
                const std::variant<TargetLine, std::string> target = targetLine(line, catalogue);
                if (const std::string* why = std::get_if<std::string>(&target))
                    return bad(*why);
                const TargetLine& read = std::get<TargetLine>(target);
                const std::optional<int> points = number(read.points, 1, finder::MaxTargetPoints);
                if (!points)
                    return bad("ポイントは 1～99 です: ");
                // The targets are added one at a time, so a refusal carries the number of the line
                // that caused it.
                if (const std::optional<std::string> refusal
                    = targets.add({ read.system, *points }, catalogue.skillNames))
                    return where + *refusal;
            } else if (item == "性別" || item == "職業") {
                // A wrong number of words and an unknown word both end as -1 and share one
                // message.
                const int index = w.size() != 2 ? -1
                    : item == "性別"            ? wordIndex(GenderWords, w[1])
                                                : wordIndex(ClassWords, w[1]);
                if (index < 0)
                    return bad(item == "性別" ? "性別は 指定なし・男・女 のどれかです: "
                                              : "職業は 指定なし・剣士・ガンナー のどれかです: ");
                if (item == "性別")
                    c.gender = static_cast<GenderFilter>(index);
                else
                    c.fightingClass = static_cast<ClassFilter>(index);
            } else if (item == "レベル" || item == "武器スロット" || item == "防御力"
                || item == "空きスロット") {
                // The last arm of this chain, and of the one that picks the field to store into,
                // stands for 空きスロット. An item added to the condition above without its own arms
                // would take that limit and overwrite minFreeSlots.
                const int high = item == "レベル" ? LevelCount
                    : item == "武器スロット"      ? SlotsPerPiece
                    : item == "防御力"            ? 100000
                                                  : 18;
                // "レベル 0" is refused while "防御力 0" is accepted. The message is built from the same
                // two limits as the check.
                const int low = item == "レベル" ? 1 : 0;
                const std::optional<int> value = w.size() == 2 ? number(w[1], low, high) : std::nullopt;
                if (!value)
                    return bad(item + "は " + std::to_string(low) + "～" + std::to_string(high) + " です: ");
                (item == "レベル"                ? c.level
                        : item == "武器スロット" ? c.weaponSlots
                        : item == "防御力"       ? c.minDefence
                                                 : c.minFreeSlots)
                    = *value;
            } else if (item == "マイナススキルなし") {
                if (w.size() != 2 || (w[1] != "はい" && w[1] != "いいえ"))
                    return bad("マイナススキルなしは はい か いいえ です: ");
                c.noNegativeSkills = w[1] == "はい";
            } else if (item == "所持防具だけ") {
                if (w.size() != 2 || (w[1] != "はい" && w[1] != "いいえ"))
                    return bad("所持防具だけは はい か いいえ です: ");
                c.ownedOnly = w[1] == "はい";
            } else if (item == "耐性") {
                const int element = w.size() == 3 ? wordIndex(ElementWords, w[1]) : -1;
                if (element < 0)
                    return bad("耐性は「耐性 火 10」のように 火・水・雷・龍・氷 で書きます: ");
                // Repeats are judged per element: 火 and 水 may each have a line, but not 火 twice.
                if (c.minResistance[static_cast<size_t>(element)])
                    return bad("同じ属性の耐性が二度あります: ");
                const std::optional<int> value = number(w[2], -999, 999);
                if (!value)
                    return bad("耐性の下限は -999～999 です: ");
                c.minResistance[static_cast<size_t>(element)] = value;
            } else if (item == "固定" || item == "除外") {
                int part = -1;
                // The size is tested in the loop condition, so w[1] is not read on a line that is
                // too short and `part` stays -1.
                for (size_t p = 0; p < PartCount && w.size() >= 3; ++p)
                    if (w[1] == PartNamesUtf8[p])
                        part = static_cast<int>(p);
                // At least four words, not exactly four, because an unquoted name may hold spaces.
                // An empty name is written as "" and so still counts as a word.
                if (part < 0 || w.size() < 4)
                    return bad(item + "は「" + item + " 頭 行番号 名前」と書きます: ");
                const PartCatalogue& master = catalogue.master[static_cast<size_t>(part)];
                const std::optional<int> row = number(w[2], 0, master.count - 1);
                // The name may hold spaces: it is the rest of the line after the row.
                const size_t nameAt = line.find(w[2], line.find(w[1]) + w[1].size()) + w[2].size();
                std::string name = line.substr(nameAt);
                // The fourth word found above guarantees something other than a blank, so neither
                // trim can come up empty.
                name.erase(0, name.find_first_not_of(" \t"));
                name.erase(name.find_last_not_of(" \t") + 1);
                const BodyPart bodyPart = AllParts[static_cast<size_t>(part)];
                // The row is tested first because its value is read for the name. A row that
                // exists but bears another name gives the same refusal, so a shifted catalogue
                // cannot fix or exclude the wrong piece.
                if (!row || !sameName(name, pieceNameUtf8(catalogue, bodyPart, *row)))
                    return bad("この防具は今のカタログにありません: ");
                if (item == "固定") {
                    // Each part holds one fixed piece; without this check a second line would
                    // silently replace the first.
                    if (c.pieces.fixed[static_cast<size_t>(part)])
                        return bad("同じ部位の固定が二度あります: ");
                    c.pieces.fixed[static_cast<size_t>(part)] = *row;
                } else if (!c.pieces.exclude(bodyPart, *row)) {
                    return bad("同じ防具の除外が二度あります: ");
                }
            } else {
                return bad("読めない行です: ");
            }
            return std::nullopt;
        });
    // The conditions filled before the refused line are dropped with `c`.
    if (refused)
        return *refused;
    // The targets were gathered apart, in the type whose add can refuse them, and are handed over
    // once all lines have passed.
    c.targets = targets.list();
    return c;
}

std::optional<std::string> saveSearchFile(
    const std::string& path, const FinderConditions& conditions, const GameCatalogue& catalogue)
{
    const FileResult written = replaceFile(path, writeSearchFile(conditions, catalogue));
    if (!written.ok)
        return "「" + path + "」に保存できません: " + written.error;
    return std::nullopt;
}

std::variant<FinderConditions, std::string> loadSearchFile(
    const std::string& path, const GameCatalogue& catalogue)
{
    std::string bytes;
    // A file over the size limit is refused outright: a shortened one could lose its last lines
    // and still read as valid conditions.
    const FileResult read = readRegularFile(path, SearchFileSizeLimit, LongerFile::Refuse, bytes);
    if (!read.ok)
        return "「" + path + "」を開けません: " + read.error;
    std::variant<FinderConditions, std::string> conditions = readSearchFile(bytes, catalogue);
    // The pointer leads into the variant itself, so the path is put before the message in place
    // and the return below carries it.
    if (std::string* why = std::get_if<std::string>(&conditions))
        *why = "「" + path + "」を読み込めません。\n" + *why;
    return conditions;
}

std::string historyLabel(const FinderConditions& c, const GameCatalogue& catalogue)
{
    std::string label;
    for (const SkillTarget& target : c.targets)
        label += (label.empty() ? "" : " ") + systemName(catalogue, target.system)
            + std::to_string(target.points);
    // A default set of conditions to compare with, so the label tells gender, class, level, weapon
    // slots and the negative skill rule only where they depart from it.
    const FinderConditions first;
    std::vector<std::string> rest;
    if (c.gender != first.gender)
        rest.push_back(GenderWords[static_cast<size_t>(c.gender)]);
    if (c.fightingClass != first.fightingClass)
        rest.push_back(ClassWords[static_cast<size_t>(c.fightingClass)]);
    if (c.level != first.level)
        rest.push_back("Lv" + std::to_string(c.level));
    if (c.weaponSlots != first.weaponSlots)
        rest.push_back("武器" + std::to_string(c.weaponSlots));
    if (c.noNegativeSkills != first.noNegativeSkills)
        rest.push_back(c.noNegativeSkills ? "マイナスなし" : "マイナス可");
    if (c.minDefence > 0)
        rest.push_back("防" + std::to_string(c.minDefence) + "以上");
    for (size_t e = 0; e < ResistanceCount; ++e)
        if (c.minResistance[e])
            rest.push_back(std::string(ElementWords[e]) + std::to_string(*c.minResistance[e]) + "以上");
    if (c.minFreeSlots > 0)
        rest.push_back("空き" + std::to_string(c.minFreeSlots));
    if (c.ownedOnly)
        rest.push_back("所持のみ");
    int fixed = 0;
    size_t excluded = 0;
    for (size_t p = 0; p < PartCount; ++p) {
        // has_value() adds 0 or 1, so this counts the parts with a fixed piece, while the next
        // line counts excluded rows over all parts.
        fixed += c.pieces.fixed[p].has_value();
        excluded += c.pieces.excluded[p].size();
    }
    if (fixed > 0)
        rest.push_back("固定" + std::to_string(fixed));
    if (excluded > 0)
        rest.push_back("除外" + std::to_string(excluded));
    // Targets come first, separated by spaces, then each remaining item after a slash: 10 points
    // of 攻撃 with two free slots and owned pieces only reads "攻撃10 / 空き2 / 所持のみ" when nothing else
    // differs.
    for (const std::string& item : rest)
        label += " / " + item;
    return label;
}

} // namespace varn
