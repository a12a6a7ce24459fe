// QA-bit window: shows the distribution text of the image's QA dictionary.
#include "hdf/hdf.h"

#include <string>

namespace {
std::string distributionText;  // what the window shows
}

void gryvane::show_quality_text(const std::string &text) { distributionText = text; }

void clear_qualitybits() { distributionText.clear(); }
