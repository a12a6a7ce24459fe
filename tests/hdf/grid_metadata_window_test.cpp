// The read-files window opening a grid whose structure metadata does not parse: the
// message dialog names the file, the grid and the field, and the grid gives no record to
// place data with. The sound file opens without a word.
#include "readfiles_window_test.h"

#include "app/app.h"
#include "app/forms.h"
#include "app/geometry_records.h"
#include "support/motif_readback.h"

#include <cstring>

using namespace gryvane_test;
using hdf_test::WindowTest;

namespace {

class GridMetadataWindow : public WindowTest {};

TEST_F(GridMetadataWindow, CornerOfLettersIsSaidInTheMessageDialog) {
    const std::string real =
        read_file(GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf");
    ASSERT_FALSE(real.empty());
    const std::string corner = "UpperLeftPointMtrs=(-9026314.402000,";
    std::string damaged = real;
    const size_t at = damaged.find(corner);
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at, corner.size(), "UpperLeftPointMtrs=(abcdefghijklmno,");
    write_file(path("MOD29E1D_2000_02_24.SOUND.hdf"), real);
    write_file(path("MOD29E1D_2000_02_24.DAMAGED.hdf"), damaged);
    HDF_read_files_create();
    ASSERT_NE(form(), nullptr);

    type(form()->Uxtext112, "MOD29E1D_2000_02_24.SOUND.hdf\n");
    EXPECT_EQ(std::string(HDFFileName), path("MOD29E1D_2000_02_24.SOUND.hdf"));
    EXPECT_FALSE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_EQ(GRID_SWATH_NB, 2);

    type(form()->Uxtext112, "MOD29E1D_2000_02_24.DAMAGED.hdf\n");
    EXPECT_EQ(std::string(HDFFileName), path("MOD29E1D_2000_02_24.DAMAGED.hdf"));
    ASSERT_TRUE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_EQ(label_of(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153")),
              "Damaged grid metadata in " + path("MOD29E1D_2000_02_24.DAMAGED.hdf") +
                  ": grid MOD_Grid_Seaice_4km_North: its UpperLeftPointMtrs value 1, "
                  "\"abcdefghijklmno\", is not a number");
    EXPECT_EQ(GRID_SWATH_NB, 0);
    EXPECT_EQ(GEOMETRY.latMin, -8421.0);
}

}  // namespace
