// Damaged HDF-EOS structure metadata: one value of a file's StructMetadata text changed in
// place (letters, blanks, a huge or negative number, the corners swapped, a field left
// out), the length of the file kept so that it stays a sound HDF file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gryvane_test {

enum class MetadataDamage { Letters, Blanks, Huge, Negative, SwappedCorners, Missing };
constexpr MetadataDamage kMetadataDamages[] = {
    MetadataDamage::Letters,  MetadataDamage::Blanks,         MetadataDamage::Huge,
    MetadataDamage::Negative, MetadataDamage::SwappedCorners, MetadataDamage::Missing};
const char *damage_name(MetadataDamage kind);

// One value of a "KEY=VALUE" line of the metadata (group and object lines included); for
// a list "(a,b,...)" either the whole list (element -1) or one of its values.
struct MetadataValue {
    std::string group;          // GridName or SwathName of its group, "" before any
    std::string key;            // "UpperLeftPointMtrs", "XDim", "Size", "DimList" ...
    int element = -1;           // place in a list, from 0; -1 for the whole value
    size_t line = 0;            // offset of the line's key in the file
    size_t at = 0, length = 0;  // the value's (or element's) bytes in the file
};

// The values of the first structure metadata in a file's bytes, in order.
std::vector<MetadataValue> struct_metadata_values(const std::string &bytes);

// `bytes` with `value` damaged by `kind`; empty when the damage does not apply there (a
// number made negative that is one already, huge or negative on a text, huge on fewer than
// three characters, corners swapped where the group has none). Huge is at least 9e9; a
// number made negative loses its last character.
std::string damage_struct_metadata(const std::string &bytes, const MetadataValue &value,
                                   MetadataDamage kind);

// One damage drawn from `seed`: the kind first, each kind as often, then a value it applies
// to, for half the draws among the values that place a grid (its corners, projection,
// parameters and sizes) when the file has any. `bytes` empty when the file holds no
// structure metadata or no damage applies; `said` tells which value and how.
struct DrawnMetadataDamage {
    std::string bytes;
    MetadataValue value;
    MetadataDamage kind = MetadataDamage::Letters;
    std::string said;
};
DrawnMetadataDamage draw_struct_metadata_damage(const std::string &bytes, uint32_t seed);

}  // namespace gryvane_test
