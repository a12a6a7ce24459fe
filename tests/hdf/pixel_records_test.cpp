// Quality data-set recognition and the lining up of report columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "hdf/hdf.h"

namespace {

TEST(PixelRecords, QualityDataSets) {
    const struct {
        const char *name, *units, *label;
        int expected;
    } cases[] = {
        {"Cloud_Mask_QA", nullptr, "Cloud_Mask_QA", 1},
        {"state", nullptr, "1km Reflectance Data State QA", 1},
        {"Quality_Assurance", nullptr, nullptr, 1},
        {"flags", "Bit Field", "flags", 1},
        {"flags", "bit fields of a kind", "flags", 1},
        {"x_qa", "none", "Not Specified quality", 0},  // "specified" wins over everything
        {"QA_Specified", nullptr, "label", 0},
        {"sur_refl_b01", "reflectance", "surface reflectance", 0},
        {"QAX", nullptr, "x", 0},  // "QA" alone is not enough
        {nullptr, nullptr, nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get_quality(c.name, c.units, c.label), c.expected)
            << (c.name ? c.name : "(none)") << " / " << (c.label ? c.label : "(none)");
}

std::string lined_up(const char *text, char separator = ':') {
    char *copy = strdup(text);
    redraw_data(&copy, separator);
    std::string out = copy;
    free(copy);
    return out;
}

TEST(PixelRecords, ColumnsAreLinedUpOnTheSeparator) {
    // Colons at 3 and 6: three blanks go before the word in front of the first colon.
    EXPECT_EQ(lined_up("  a:1\n     b:2\n"), "     a:1\n     b:2\n");
    // Leading newlines stay; later separators are placed after the earlier ones moved.
    EXPECT_EQ(lined_up("\n\n x:1 y:2\n xxx:1 y:22\n"), "\n\n   x:1 y:2\n xxx:1 y:22\n");
    // A word pushed past its column by an earlier move goes back left over blanks.
    EXPECT_EQ(lined_up(" aaa:1 b:2\n a:1     b:2\n"), " aaa:1   b:2\n   a:1   b:2\n");
    // Separators beyond the first line's columns count as the last column; a word never
    // loses its last blank or its own characters.
    EXPECT_EQ(lined_up(" a:1\n b:2 cc:3 d:4"), " a:1\n b:2     cc:3 d:4");
    EXPECT_EQ(lined_up("ab:1\nabcdef:2", ':'), "    ab:1\nabcdef:2");
    EXPECT_EQ(lined_up("no separators"), "no separators");
}

}  // namespace
