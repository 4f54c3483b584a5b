#include "storage/set_file.h"

#include <vector>

namespace varn {
namespace {

// The thirty fields in file order.
template <typename Set, typename Field> std::vector<Field*> fieldsOf(Set& set)
{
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
        const auto value = static_cast<uint16_t>(*field);
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

int decodeSetFile(std::string_view bytes, StoredSet& set)
{
    std::vector<int*> fields = fieldsOf<StoredSet, int>(set);
    const size_t available = std::min<size_t>(bytes.size() / 2, SetFileValueCount);
    for (size_t k = 0; k < available; ++k) {
        const auto low = static_cast<unsigned char>(bytes[2 * k]);
        const auto high = static_cast<unsigned char>(bytes[2 * k + 1]);
        *fields[k] = low | (high << 8);
    }
    return static_cast<int>(available);
}

} // namespace varn
