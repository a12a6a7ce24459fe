// Small option helpers shared by the handlers of the image option commands.
#pragma once

#include "app/numeric.h"
#include "batch/batch.h"

namespace gryvane::handler {

// A number option truncated to int, with the defined conversion.
inline int word(const char *key) { return float_to_int<int>(Get_Word(key)); }

inline const char *text_of(const StringSlot &slot) { return slot ? slot->c_str() : ""; }

inline bool has_text(const StringSlot &slot) { return slot && !slot->empty(); }

// A default written into an absent or empty slot stays there for later lines.
inline void default_text(StringSlot &slot, const char *text) {
    if (!has_text(slot)) slot = text;
}

inline void parse_line(const char *rest) {
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
}

}  // namespace gryvane::handler
