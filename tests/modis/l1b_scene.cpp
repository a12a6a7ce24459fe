#include "l1b_scene.h"

#include <cstdio>
#include <vector>

#include "modis/l1b.h"
#include "modis/modis.h"
#include "support/modis_fixtures.h"

namespace modis_test {

std::string UniformLevel1BTest::open_uniform_level1b(const std::string &dir,
                                                     const SceneOptions &scene) {
    gryvane_test::Level1BSetOptions o;
    o.dn = scene.dn ? scene.dn : [](const std::string &, int, int, int) -> uint16_t { return 3277; };
    o.withHalfKm = false;
    o.dlat = scene.dlat, o.dlon = scene.dlon;
    const gryvane_test::Level1BSet set = gryvane_test::write_level1b_set(dir, o);
    // The geolocation search takes the first companion it finds, MOD03 after the finer
    // level-1B files: only MOD03 beside the 1 km file carries positions.
    std::remove(set.quarterKm.c_str());
    open_granule(set.oneKm);
    // The band scales and the terms on the swath's own grid as the view geometry leaves
    // them; the geometry of this file counts as built, so the builds keep them.
    for (ChannelBand *t : {RedData, GreenData, BlueData})
        t[0].scale = 1.0f / 16384, t[0].offset = 0;
    SatelliteFileState &a = ATMCOR;
    a.ATMW = 40, a.ATMH = 30;
    create_tmp_atmfiles(a.productType);
    const std::vector<float> B(40 * 30, 0.0f);
    for (int kind = 1; kind <= 3; kind++) {
        const std::vector<float> A(40 * 30, scene.termA[kind - 1]);
        store_atmfiles(kind, A.data(), B.data(), 0);
    }
    set_same_MODIS(set.oneKm.c_str());
    return set.oneKm;
}

}  // namespace modis_test
