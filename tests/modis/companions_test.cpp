// Geolocation and 250 m companions beside the granule, in associated directories, or
// named explicitly; the filtered directory listing.
#include <hdf/mfhdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "support/xvfb.h"

using namespace gryvane_test;
using modis_test::GranuleTest;

namespace {

class Companions : public GranuleTest {
protected:
    // The file an identifier stands for, through the open-file table.
    static std::string opened(int32_t sd) {
        for (const OpenFileEntry &e : OPENFILE)
            if (e.path && e.id == sd) return e.path;
        return "";
    }
    static std::string in(const std::string &dir, const std::string &name) {
        make_dirs(dir);
        const std::string p = dir + "/" + name;
        write_geolocation_companion(p);
        return p;
    }
};

const char kQkm[] = "MOD02QKM.A2004123.1234.005.2004124000000.hdf";
const char kOneKm[] = "MOD021KM.A2004123.1234.005.2004125111111.hdf";
const char kHkm[] = "MOD02HKM.A2004123.1234.005.2004126000000.hdf";
const char kGeo[] = "MOD03.A2004123.1234.005.2004124222222.hdf";

TEST_F(Companions, ViewingGeometryTakesTheFirstPrefixWhateverItsProcessingTime) {
    const std::string dir = work_dir() + "/g";
    const std::string qkm = in(dir, kQkm), onekm = in(dir, kOneKm), geo = in(dir, kGeo);
    EXPECT_EQ(opened(get_file_ASSDIR(1, qkm.c_str(), 0)), onekm);
    EXPECT_EQ(opened(get_file_ASSDIR(1, onekm.c_str(), 0)), onekm);
    // Latitudes of the 1 km file: MOD03 after the absent MOD02HKM and MOD02QKM of this time.
    SDEND_ALL();
    std::remove(qkm.c_str());
    EXPECT_EQ(opened(get_file_ASSDIR(0, onekm.c_str(), 0)), geo);
}

TEST_F(Companions, LatitudeSearchOfAOneKilometreFile) {
    const std::string dir = work_dir() + "/l";
    const std::string onekm = in(dir, kOneKm), hkm = in(dir, kHkm);
    in(dir, kGeo);
    EXPECT_EQ(opened(get_file_ASSDIR(0, onekm.c_str(), 0)), hkm);
    EXPECT_FALSE(check_search_latlon_domain(onekm.c_str()));
}

TEST_F(Companions, OwnGeolocationAndNoModisPosition) {
    const std::string l2 = path("MOD04_L2.A2004123.hdf");
    write_sds_file(l2, latlon_pair(3, 3, 0, 1, 0, 1));
    EXPECT_TRUE(check_search_latlon_domain(l2.c_str()));
    EXPECT_EQ(opened(get_file_ASSDIR(0, l2.c_str(), 0)), l2);
    const std::string plain = path("plain.hdf");
    write_named_set(plain, "Something");
    // Without a MODIS position the file itself answers, for positions only when it holds
    // them (its data sets are no positions); never a directory companion.
    in(work_dir(), "MOD03.plain.hdf");
    EXPECT_EQ(get_latlon_file_id(plain.c_str(), 0), -1);
    EXPECT_EQ(get_file_ASSDIR(0, plain.c_str(), 0), -1);
    EXPECT_EQ(opened(get_file_ASSDIR(1, plain.c_str(), 0)), plain);
    const std::string own = path("own.hdf");
    write_sds_file(own, latlon_pair(3, 3, 0, 1, 0, 1));
    EXPECT_EQ(opened(get_latlon_file_id(own.c_str(), 0)), own);
}

TEST_F(Companions, ExplicitFileShortCircuitsTheSearch) {
    const std::string dir = work_dir() + "/e";
    const std::string qkm = in(dir, kQkm);
    in(dir, kGeo);
    MISCFILES.geometryFile = "nowhere.hdf";
    EXPECT_EQ(get_file_ASSDIR(0, qkm.c_str(), 0), -1);
    const std::string assoc = work_dir() + "/assoc";
    const std::string given = in(assoc, "nowhere.hdf");
    ASSOCDIR[0] = strdup("#commented");
    ASSOCDIR[1] = strdup(assoc.c_str());
    EXPECT_EQ(opened(get_file_ASSDIR(0, qkm.c_str(), 0)), given);
}

TEST_F(Companions, AssociatedDirectoriesAreSearchedAfterTheFileDirectory) {
    const std::string onekm = in(work_dir() + "/data", kOneKm);
    const std::string assoc = work_dir() + "/geo";
    const std::string geo = in(assoc, kGeo);
    EXPECT_EQ(get_file_ASSDIR(0, onekm.c_str(), 0), -1);
    ASSOCDIR[0] = strdup(assoc.c_str());
    EXPECT_EQ(opened(get_file_ASSDIR(0, onekm.c_str(), 0)), geo);
}

TEST_F(Companions, QuarterKilometreCompanionsAndTheirCount) {
    const std::string dir = work_dir() + "/q";
    const std::string qkm = dir + "/" + kQkm;
    make_dirs(dir);
    write_level1b_250m(qkm);
    const std::string onekm = in(dir, kOneKm);
    EXPECT_EQ(opened(check_file_for250m(1, qkm.c_str())), onekm);
    EXPECT_EQ(check_file_for250m(2, qkm.c_str()), -1);
    // The set-up keeps the count only when both companions are found.
    open_granule(qkm);
    EXPECT_EQ(ATMCOR.productType, 2);
    EXPECT_EQ(ATMCOR.qkmCompanions, 0);
    const std::string hkm = in(dir, kHkm);
    EXPECT_EQ(opened(check_file_for250m(2, qkm.c_str())), hkm);
    LASTHDFFileName.clear();
    open_granule(qkm);
    EXPECT_EQ(ATMCOR.qkmCompanions, 2);
}

// The latitude search of a 250 m file lists the file itself before MOD03: a candidate
// without a latitude/longitude pair (here the 250 m file, then a 500 m one too) lets the
// search go on to MOD03 instead of leaving the granule without positions.
TEST_F(Companions, LatitudeSearchSkipsCompanionsWithoutPositions) {
    const std::string dir = work_dir() + "/p";
    const std::string qkm = dir + "/" + kQkm;
    make_dirs(dir);
    write_level1b_250m(qkm);
    const std::string geo = in(dir, kGeo);
    EXPECT_EQ(opened(get_file_ASSDIR(0, qkm.c_str(), 0)), geo);
    const std::string hkm = dir + "/" + kHkm;
    write_named_set(hkm, "EV_500_RefSB");
    EXPECT_EQ(opened(get_file_ASSDIR(0, qkm.c_str(), 0)), geo);
    // Files that carry their own positions keep their place in the order.
    SDEND_ALL();
    write_geolocation_companion(qkm);
    EXPECT_EQ(opened(get_file_ASSDIR(0, qkm.c_str(), 0)), qkm);
    SDEND_ALL();
    write_geolocation_companion(hkm);
    EXPECT_EQ(opened(get_file_ASSDIR(0, qkm.c_str(), 0)), hkm);
    // Station names search the same way.
    const std::string station = dir + "/TERRA_2004_123_MOD02QKM.hdf";
    write_level1b_250m(station);
    const std::string stationGeo = in(dir, "TERRA_2004_123_MOD03.hdf");
    EXPECT_EQ(opened(get_file_ASSDIR(0, station.c_str(), 0)), stationGeo);
}

TEST_F(Companions, StationNamesOverwriteThePrefix) {
    const std::string dir = work_dir() + "/s";
    const std::string geo = in(dir, "TERRA_2004_123_MOD03.hdf");
    const std::string onekm = dir + "/TERRA_2004_123_MOD021KM.hdf";
    write_named_set(onekm, "EV_1KM_RefSB");
    EXPECT_EQ(opened(get_file_ASSDIR(0, onekm.c_str(), 0)), geo);
    const std::string qkm = in(dir, "TERRA_2004_123_MOD02QKM.hdf");
    EXPECT_EQ(opened(get_file_ASSDIR(1, qkm.c_str(), 0)), onekm);
    EXPECT_EQ(opened(check_file_for250m(1, qkm.c_str())), onekm);
    EXPECT_EQ(check_file_for250m(2, qkm.c_str()), -1);
}

TEST_F(Companions, ListingIsBoundedAndReportsMissingDirectories) {
    const std::string dir = work_dir() + "/many";
    make_dirs(dir);
    for (int i = 0; i < 2000; i++) write_file(dir + "/MOD03." + std::to_string(i), "");
    make_dirs(dir + "/MOD03.subdir");
    write_file(dir + "/.MOD03.hidden", "");
    char *table[1024] = {};
    ListDirFiltremodis((dir + "  ").c_str(), table, 1024, "mod03");
    int n = 0;
    while (n < 1024 && table[n]) n++;
    EXPECT_EQ(n, 1023);
    EXPECT_STREQ(table[1022], "*****  Too many files   *****");
    for (int i = 0; i < 1022; i++) EXPECT_EQ(std::strncmp(table[i], "MOD03.", 6), 0);

    ListDirFiltremodis((work_dir() + "/absent").c_str(), table, 1024, "");
    EXPECT_STREQ(table[0], "Directory Not Found");
    EXPECT_EQ(table[1], nullptr);
    for (char *&t : table) {
        std::free(t);
        t = nullptr;
    }
}

TEST_F(Companions, UnreadableDirectoryGivesOnlyTheNotFoundEntry) {
    const std::string dir = work_dir() + "/locked";
    make_dirs(dir);
    write_file(dir + "/MOD03.x", "");
    chmod(dir.c_str(), 0);
    chmod(work_dir().c_str(), 0755);
    // Root reads any directory: the listing runs in a child without privileges.
    struct Arg {
        std::string dir;
    } arg{dir};
    ForkResult r = run_forked(
        [](void *p) {
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                if (geteuid() == 0) std::exit(3);
            }
            char *table[8] = {};
            ListDirFiltremodis(static_cast<Arg *>(p)->dir.c_str(), table, 8, "");
            std::printf("%s|%s", table[0] ? table[0] : "(null)", table[1] ? table[1] : "(null)");
        },
        &arg);
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Directory Not Found|(null)");
}

}  // namespace
