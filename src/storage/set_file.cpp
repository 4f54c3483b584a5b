/*
 * Converts a set to and from its file bytes and checks the numbers against a catalogue. Encoding
 * and decoding walk the same pointer list from fieldsOf, so the field order is written once and
 * the two cannot drift apart. Decoding takes any number as it comes; checkStoredSet then tests the
 * values and returns a message at the first one out of range.
 */
#include "storage/set_file.h"

#include <vector>

#include "catalogue/decorations.h"

namespace varn {
namespace {

// The thirty fields in file order.
template <typename Set, typename Field> std::vector<Field*> fieldsOf(Set& set)
{
    // The pointers lead into `set`, so the list must not outlive it. All piece indexes come before
    // all levels, so one part's fields are not adjacent: 2 filters, 5 pieces, 5 levels, 15 slots
    // and 3 weapon slots make 30.
    std::vector<Field*> fields;
    fields.reserve(SetFileValueCount);
    fields.push_back(&set.gender);
    fields.push_back(&set.fightingClass);
    for (auto& part : set.parts)
        fields.push_back(&part.pieceIndex);
    for (auto& part : set.parts)
        fields.push_back(&part.level);
    for (auto& part : set.parts)
        for (auto& slot : part.slotChoice)
            fields.push_back(&slot);
    for (auto& slot : set.weaponSlotChoice)
        fields.push_back(&slot);
    return fields;
}

} // namespace

std::string encodeSetFile(const StoredSet& set)
{
    std::string bytes;
    bytes.reserve(SetFileSize);
    for (const int* field : fieldsOf<const StoredSet, const int>(set)) {
        // The conversion wraps modulo 65536: 300 is written as 2C 01, and -1 as FF FF, which
        // decodes as 65535.
        const auto value = static_cast<uint16_t>(*field);
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

int decodeSetFile(std::string_view bytes, StoredSet& set)
{
    std::vector<int*> fields = fieldsOf<StoredSet, int>(set);
    // Whole pairs only, capped at the field count: 5 bytes give 2 values, 61 give 30.
    const size_t available = std::min<size_t>(bytes.size() / 2, SetFileValueCount);
    for (size_t k = 0; k < available; ++k) {
        // Plain char may be signed, so without this cast a byte such as 0x90 would turn negative
        // and spoil the combined value.
        const auto low = static_cast<unsigned char>(bytes[2 * k]);
        const auto high = static_cast<unsigned char>(bytes[2 * k + 1]);
        *fields[k] = low | (high << 8);
    }
    return static_cast<int>(available);
}

} // namespace varn

namespace varn {
namespace {

std::string outOfRange(const std::string& what, int value, int low, int high)
{
    return what + " " + std::to_string(value) + " が範囲外です (" + std::to_string(low) + "～"
        + std::to_string(high) + ")";
}

} // namespace

std::variant<CheckedSet, std::string> checkStoredSet(const StoredSet& set, const GameCatalogue& catalogue)
{
    CheckedSet checked;
    if (std::optional<GenderFilter> gender = genderFilterOf(set.gender))
        checked.gender = *gender;
    else
        return outOfRange("性別の指定", set.gender, AnyGender, Female);
    if (std::optional<ClassFilter> fightingClass = classFilterOf(set.fightingClass))
        checked.fightingClass = *fightingClass;
    else
        return outOfRange("職業の指定", set.fightingClass, AnyClass, Gunner);

    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const std::string name = partNameUtf8(part);
        const PartSelection& stored = set.parts[p];
        // The filters are checked first because they decide how many rows a piece index may name.
        // With no matching row, every index is refused.
        const int count = filteredCount(catalogue.master[p], checked.gender, checked.fightingClass);
        if (stored.pieceIndex < 0 || stored.pieceIndex >= count)
            return outOfRange(name + "の防具番号", stored.pieceIndex, 0, count - 1);
        // Levels are counted as the level combo shows them.
        if (stored.level < 0 || stored.level >= LevelCount)
            return outOfRange(name + "のレベル", stored.level + 1, 1, LevelCount);
        for (int slot : stored.slotChoice)
            if (slot < 0 || slot >= DecorationCount)
                return outOfRange(name + "の装飾品番号", slot, 0, DecorationCount - 1);
    }
    for (int slot : set.weaponSlotChoice)
        if (slot < 0 || slot >= DecorationCount)
            return outOfRange("武器の装飾品番号", slot, 0, DecorationCount - 1);
    // Copied only after the checks above have passed, so no partly checked set is returned.
    checked.parts = set.parts;
    checked.weaponSlotChoice = set.weaponSlotChoice;
    return checked;
}

} // namespace varn
