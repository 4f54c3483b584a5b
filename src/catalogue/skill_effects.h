#pragma once

// The built-in table of what each skill system's point total activates.

#include <array>
#include <optional>
#include <string>

#include "catalogue/armor_piece.h"

namespace varn {

inline constexpr int EffectLevelCount = 8;

// Eight texts per skill system, one per effect level; "-" marks a level without effect.
using SkillEffect = std::array<std::string, EffectLevelCount>;
using SkillEffectTable = std::array<SkillEffect, SkillSystemCount>;

// The table, converted to code page 932 on first use and unchanged afterwards.
const SkillEffectTable& skillEffectTable();

// Effect level 0..7 for a point total, or nothing for -9..+9.
std::optional<int> effectLevelFor(int total);

// The effect text that `total` points in `system` (0..71) activate, or nothing.
std::optional<std::string> lookUpEffect(int system, int total);

} // namespace varn
