// The output projection model: installed pairs, reference values, record semantics,
// refused parameters and unknown codes, UTM zone.
#include "proj_fixtures.h"

using namespace proj_test;

namespace {

// Checks how init_projection turns a record into the forward and inverse pair held in TOPROJECT
// and TOINVPROJECT. Most tests fill a record, install it and call the pair through forward and
// inverse_deg; captured_init does the installation where the printed message matters, and
// expect_refusing_pair probes the pair left by a refused record. The pair, paramsTO and GEOMETRY
// are global: the fixture resets the records and the box before each test but not the pair, so a
// test has to install a record before it transforms points. The last two tests cover the name
// lookup and the UTM zone computed from the granule's box.
std::string captured_init(const ProjectionParams &p) {
    testing::internal::CaptureStdout();
    init_projection(p);
    return testing::internal::GetCapturedStdout();
}

// A pair that answers non-zero for every point, as installed for refused records.
void expect_refusing_pair() {
    // An ASSERT leaves only this helper, not the calling test, but that is enough to avoid calling
    // a null pointer below.
    ASSERT_NE(TOPROJECT, nullptr);
    ASSERT_NE(TOINVPROJECT, nullptr);
    for (double lon : {-170.0, 0.0, 10.0, 179.0})
        for (double lat : {-80.0, 0.0, 45.0}) {
            double x = 0, y = 0;
            EXPECT_NE(TOPROJECT(rad(lon), rad(lat), &x, &y), 0);
            // The factor 1000 turns the samples into plausible metres. The point 0, 0 is among
            // them, which a working linear pair would accept.
            EXPECT_NE(TOINVPROJECT(lon * 1000.0, lat * 1000.0, &x, &y), 0);
        }
}

}  // namespace

TEST_F(ProjectionTest, DefaultsInstallLinear) {
    init_projection(paramsTO);
    EXPECT_EQ(TOPROJECT, static_cast<ProjectionTransform>(tolinear));
    EXPECT_EQ(TOINVPROJECT, static_cast<ProjectionTransform>(toinvlinear));
    XY r = forward(TOPROJECT, 10.0, 45.0);
    EXPECT_EQ(r.status, 0);
    // The linear pair takes radians like the others but answers in degrees.
    EXPECT_NEAR(r.x, 10.0, 1e-12);
    EXPECT_NEAR(r.y, 45.0, 1e-12);
}

TEST_F(ProjectionTest, ForwardMatchesReferenceAndInverseReturns) {
    for (const ReferenceCase &c : reference_cases()) {
        SCOPED_TRACE(c.name);
        init_reference_case(c);
        XY r = forward(TOPROJECT, c.lon, c.lat);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.x, c.x, c.tolX);
        EXPECT_NEAR(r.y, c.y, c.tolY);
        // The inverse starts from our own x and y, not from the table. The integerized sinusoidal
        // x may be up to 231.66 m away from the table's value, which would spoil a 1e-7 degree
        // comparison.
        XY back = inverse_deg(TOINVPROJECT, r.x, r.y);
        ASSERT_EQ(back.status, 0);
        EXPECT_NEAR(back.x, c.lon, 1e-7);
        EXPECT_NEAR(back.y, c.lat, 1e-7);
    }
}

TEST_F(ProjectionTest, UtmInverseOfReferencePoint) {
    // echo "832713.7987 9446576.0131" | cs2cs +proj=utm +zone=18 +south
    //   +a=6378137 +b=6356752.314245 +to +proj=longlat  ->  -72.0000000003 -5.0000000002
    for (const ReferenceCase &c : reference_cases())
        if (c.code == 31) init_reference_case(c);
    XY back = inverse_deg(TOINVPROJECT, 832713.7987, 9446576.0131);
    ASSERT_EQ(back.status, 0);
    EXPECT_NEAR(back.x, -72.0000000003, 1e-8);
    EXPECT_NEAR(back.y, -5.0000000002, 1e-8);
}

// Robinson, Wagner VII and the interrupted Mollweide have no PROJ twin: round trips, and
// the centre longitude shifts the first two and leaves the third alone.
TEST_F(ProjectionTest, ProjectionsWithoutReferenceRoundTripAndFollowTheCentre) {
    struct Case { int code; bool takesCentre; };
    // Code 1 is in the reference table at one point only; here it gets the whole sweep and, like
    // code 2, must ignore the centre.
    for (Case c : {Case{20, true}, Case{26, true}, Case{2, false}, Case{1, false}}) {
        SCOPED_TRACE(c.code);
        ProjectionParams p = record(c.code);
        for (double lon : {-150.0, -20.0, 0.0, 35.0, 120.0})
            for (double lat : {-60.0, -5.0, 30.0, 70.0}) {
                // Installed again for every point, because the previous pass ended with the
                // shifted record in place.
                init_projection(p);
                XY r = forward(TOPROJECT, lon, lat);
                ASSERT_EQ(r.status, 0);
                XY back = inverse_deg(TOINVPROJECT, r.x, r.y);
                ASSERT_EQ(back.status, 0);
                EXPECT_NEAR(back.x, lon, 1e-6);
                EXPECT_NEAR(back.y, lat, 1e-6);

                ProjectionParams shifted = p;
                shifted.centreLon = 25.0;
                init_projection(shifted);
                // Moving the point along with the centre keeps their distance, so x and y must not
                // change: 120 becomes 145 with the centre at 25. No shifted longitude passes 180,
                // so wrapping plays no part.
                XY s = forward(TOPROJECT, c.takesCentre ? lon + 25.0 : lon, lat);
                ASSERT_EQ(s.status, 0);
                EXPECT_NEAR(s.x, r.x, 1e-6);
                EXPECT_NEAR(s.y, r.y, 1e-6);
            }
    }
}

TEST_F(ProjectionTest, SphereProjectionsIgnoreTheRecordAxesAndDatum) {
    for (int code : {1, 2, 4, 11, 15, 16, 20, 21, 22, 24, 26}) {
        SCOPED_TRACE(code);
        ProjectionParams p = record(code);
        p.centreLat = 20.0;
        init_projection(p);
        XY plain = forward(TOPROJECT, 12.0, 33.0);
        // An axis of 1000 m would shrink the coordinates more than 6000 times if it were used, so
        // a leak of the record's axes cannot go unnoticed.
        p.majorAxis = 1000.0;
        p.minorAxis = 999.0;
        p.datum = 12;
        init_projection(p);
        XY odd = forward(TOPROJECT, 12.0, 33.0);
        ASSERT_EQ(plain.status, 0);
        EXPECT_EQ(odd.status, 0);
        EXPECT_DOUBLE_EQ(odd.x, plain.x);
        EXPECT_DOUBLE_EQ(odd.y, plain.y);
    }
}

TEST_F(ProjectionTest, MajorAxisBelowOneMetreBecomesOne) {
    ProjectionParams p = record(6);
    p.centreLat = 45.0;
    p.majorAxis = 0.0;
    init_projection(p);
    XY r = forward(TOPROJECT, 10.0, 50.0);
    ASSERT_EQ(r.status, 0);
    // With a radius of 1 the result is the reference value divided by its sphere's radius:
    // 713673.4090 / 6370997 is about 0.11202.
    EXPECT_NEAR(r.x, 713673.4090 / kR, 1e-9);
    EXPECT_NEAR(r.y, 601410.4742 / kR, 1e-9);
}

TEST_F(ProjectionTest, UnsetCentreComesFromTheGranuleInTheCopyOnly) {
    set_geometry(kTenByTwenty);  // centre 20, 45
    ProjectionParams p = record(21);
    p.centreLon = 8421.0;
    paramsTO = p;
    init_projection(paramsTO);
    // The centre taken from the granule must not reach the caller's record, which keeps its 8421
    // marker.
    EXPECT_EQ(paramsTO.centreLon, 8421.0);
    XY r = forward(TOPROJECT, 20.0, 45.0);
    EXPECT_NEAR(r.x, 0.0, 1e-6);
    // A centre of 0 is used as 0, not as "unset".
    p.centreLon = 0.0;
    // The granule's centre is still 20. If 0 were taken as unset, the point at 10 would lie west
    // of the centre and x would come out negative.
    init_projection(p);
    EXPECT_NEAR(forward(TOPROJECT, 10.0, 45.0).x, 786266.4964, kCm);
}

TEST_F(ProjectionTest, SimpleCodesInstallTheirOwnPairs) {
    struct Case { int code; ProjectionTransform fwd, inv; };
    const Case cases[] = {
        {27, static_cast<ProjectionTransform>(latlon_to_ij), static_cast<ProjectionTransform>(ij_to_latlon)},
        {28, static_cast<ProjectionTransform>(tolinear), static_cast<ProjectionTransform>(toinvlinear)},
        {29, Isin_fwd, Isin_inv},
        {30, noproj, invnoproj},
        {77, binned, invbinned},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared first, so that a code which installs nothing cannot pass on the pair of the case
        // before it.
        TOPROJECT = TOINVPROJECT = nullptr;
        EXPECT_EQ(captured_init(record(c.code)), "");
        EXPECT_EQ(TOPROJECT, c.fwd);
        EXPECT_EQ(TOINVPROJECT, c.inv);
    }
}

TEST_F(ProjectionTest, IsinRowsDecodedFromTheRecord) {
    // 864001: 86400 rows, justify 1; 0: 1024 rows, justify 0.
    struct Case { int rowsJustify; int rows; int justify; };
    // The last decimal digit is the justify value and the digits before it are the row count: 102
    // means 10 rows with justify 2. Zero and negative values fall back to 1024 rows with justify
    // 0.
    for (Case c : {Case{864001, 86400, 1}, Case{0, 1024, 0}, Case{-30, 1024, 0}, Case{102, 10, 2}}) {
        SCOPED_TRACE(c.rowsJustify);
        ProjectionParams p = record(29);
        p.rowsJustify = c.rowsJustify;
        init_projection(p);
        // Has to be computed before Isin_for_init, which sets up anew the same instance that
        // Isin_fwd reads.
        XY viaModel = forward(TOPROJECT, 37.3, 61.2);
        Isin_for_init(kR, 0.0, 0.0, 0.0, c.rows, c.justify);
        XY direct = forward(Isin_fwd, 37.3, 61.2);
        EXPECT_EQ(viaModel.x, direct.x);
        EXPECT_EQ(viaModel.y, direct.y);
    }
}

TEST_F(ProjectionTest, IsinTakesTheSphereOfAnIsinInputGrid) {
    GEOMETRY.gridParams.code = 29;
    GEOMETRY.gridParams.majorAxis = 6371007.181;
    init_projection(record(29));  // record's axis 6370997
    // The two spheres put this point about 8 m apart in y (5003769.34 against 5003777.34), so the
    // tolerance tells them apart clearly.
    EXPECT_NEAR(forward(TOPROJECT, 10.0, 45.0).y, 5003777.3389, 1e-4);
    // Binned output keeps the record's axis.
    init_projection(record(77));
    EXPECT_NEAR(forward(TOPROJECT, 10.0, 45.0).y, kR * rad(45.0), 1e-6);
}

TEST_F(ProjectionTest, BinnedUsesTheOutputIsinInstance) {
    ProjectionParams p = record(77);
    p.rowsJustify = 21600;
    init_projection(p);
    XY viaBinned = forward(TOPROJECT, -120.0, -33.0);
    // Isin_fwd has no initialisation of its own here; it answers with the grid that installing
    // code 77 set up, 2160 rows with justify 0.
    XY viaIsin = forward(Isin_fwd, -120.0, -33.0);
    ASSERT_EQ(viaBinned.status, 0);
    EXPECT_EQ(viaBinned.x, viaIsin.x);
    XY back = inverse_deg(TOINVPROJECT, viaBinned.x, viaBinned.y);
    EXPECT_NEAR(back.x, -120.0, 1e-9);
    EXPECT_NEAR(back.y, -33.0, 1e-9);
}

TEST_F(ProjectionTest, UtmAndMercatorWriteTheDatumAxesIntoTheRecordInUse) {
    for (int code : {31, 32}) {
        SCOPED_TRACE(code);
        set_geometry(kUtmBox);
        paramsTO = record(code);
        paramsTO.datum = 12;
        // 8421 asks for the zone to be computed from the box, which is why the box is set first.
        paramsTO.utmZone = 8421;
        init_projection(paramsTO);
        EXPECT_EQ(paramsTO.majorAxis, 6378137.0);
        EXPECT_EQ(paramsTO.minorAxis, 6356752.314245);
        EXPECT_EQ(paramsTO.sphereRadius, 6370997.0);
        EXPECT_EQ(paramsTO.utmZone, 8421);  // the computed zone is not stored

        // Datum 20: the axes typed by the user stay.
        paramsTO.datum = 20;
        paramsTO.majorAxis = 6378206.4;
        paramsTO.minorAxis = 6356583.8;
        init_projection(paramsTO);
        EXPECT_EQ(paramsTO.majorAxis, 6378206.4);
        EXPECT_EQ(paramsTO.minorAxis, 6356583.8);
        EXPECT_EQ(forward(TOPROJECT, -72.0, -5.0).status, 0);
    }
}

TEST_F(ProjectionTest, UtmScaleFactorZeroBecomesTheStandardOne) {
    set_geometry(kUtmBox);
    paramsTO = record(31);
    paramsTO.datum = 12;
    paramsTO.utmZone = 8421;
    paramsTO.scaleFactor = 0.0;
    init_projection(paramsTO);
    // Unlike the computed zone, the replaced scale factor is written back to the record.
    EXPECT_EQ(paramsTO.scaleFactor, 0.9996);
    EXPECT_NEAR(forward(TOPROJECT, -72.0, -5.0).x, 832713.7987, kCm);
}

TEST_F(ProjectionTest, UtmReadsTheRecordInUseWhateverRecordIsPassed) {
    set_geometry(kUtmBox);
    // The two records disagree on zone and datum, so the result shows which one was read. The
    // negative zone means south: the expected y includes the 10000000 m false northing of the
    // southern hemisphere.
    paramsTO.utmZone = -18;
    paramsTO.datum = 12;
    ProjectionParams pending = record(31);
    pending.utmZone = 5;
    pending.datum = 0;
    init_projection(pending);
    EXPECT_NEAR(forward(TOPROJECT, -72.0, -5.0).y, 9446576.0131, kCm);
    EXPECT_EQ(paramsTO.majorAxis, 6378137.0);
}

TEST_F(ProjectionTest, RefusedParametersInstallAPairWithoutPointsAndReportOnce) {
    // The record in use is given separately because UTM and Mercator take their datum and zone
    // from paramsTO, not from the record passed.
    struct Case { const char *name; ProjectionParams record; ProjectionParams inUse; };
    ProjectionParams utmZoneZero = record(31);  // paramsTO still has zone 0
    ProjectionParams negativeDatumUtm = record(31);
    negativeDatumUtm.utmZone = 18;
    negativeDatumUtm.datum = -1;
    ProjectionParams negativeDatumMerc = record(32);
    negativeDatumMerc.datum = -5;
    ProjectionParams oddRows = record(29);
    // Decodes to 863 rows with justify 1; the odd row count is what gets refused.
    oddRows.rowsJustify = 8631;
    ProjectionParams oneRow = record(77);
    // Decodes to a single row with justify 0.
    oneRow.rowsJustify = 10;
    const Case cases[] = {
        {"utm zone 0", utmZoneZero, default_projection_params()},
        {"utm negative datum", negativeDatumUtm, negativeDatumUtm},
        {"mercator negative datum", negativeDatumMerc, negativeDatumMerc},
        {"isin odd rows", oddRows, default_projection_params()},
        {"binned one row", oneRow, default_projection_params()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        paramsTO = c.inUse;
        // Installs a working linear pair first, so that a refusal which merely left the old pair
        // in place would be caught.
        init_projection(record(28));
        std::string out = captured_init(c.record);
        EXPECT_NE(out.find("!!"), std::string::npos) << out;
        // The first line break must be the last character, which allows exactly one line. Empty
        // output would slip through here, but the check above already rejects it.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one message: " << out;
        expect_refusing_pair();
    }
    // A refused datum leaves the axes of the record in use alone.
    paramsTO = negativeDatumUtm;
    captured_init(paramsTO);
    // These are the axes the record had before the call.
    EXPECT_EQ(paramsTO.majorAxis, 6370997.0);
    EXPECT_EQ(paramsTO.minorAxis, 0.0);
}

TEST_F(ProjectionTest, UnknownCodesLeaveADefinedPair) {
    // Takes in the gaps between the handled codes, both neighbours of 77 and extreme values. Code
    // 0 has a name in the lookup but still no projection.
    for (int code : {0, 7, 9, 10, 13, 14, 23, 25, 33, 45, 76, 78, -1, -8421, 2147483647}) {
        SCOPED_TRACE(code);
        init_projection(record(28));
        std::string out = captured_init(record(code));
        EXPECT_NE(out.find("Unknown projection"), std::string::npos) << out;
        expect_refusing_pair();
    }
}

TEST_F(ProjectionTest, ProjectionNamesAreBoundedLookups) {
    struct Case { int code; const char *name; };
    const Case cases[] = {
        {0, "User projection equation"}, {1, "GOODE'S Homolosine"}, {7, "?"}, {12, "LAMBER Conic"},
        {21, "Sinusoidal"}, {29, "MODIS"}, {32, "Mercator"}, {33, "?"}, {34, "?"}, {77, "?"},
        {-1, "?"}, {-2147483647 - 1, "?"}, {2147483647, "?"},
    };
    for (const Case &c : cases) EXPECT_STREQ(projection_name(c.code), c.name) << c.code;
    // The table has an entry at 33, yet projection_name answers "?" for that code.
    EXPECT_STREQ(PROJNAME[33], "*");
}

TEST_F(ProjectionTest, UtmZoneOfTheGranule) {
    struct Case { Box box; int zone; };
    const Case cases[] = {
        {kUtmBox, -18},
        {{0, 6, 10, 20}, 31},
        {{177, 180, 10, 20}, 60},
        {{-180, -177, 10, 20}, 1},
        {{-180, -177, -20, -10}, -1},
        {{170, 200, 0, 10}, 1},   // past the date line: the zone of 185, that is -175
        {{0, 6, 0, 10}, 31},      // a southern edge at 0 is northern
    };
    for (const Case &c : cases) {
        set_geometry(c.box);
        EXPECT_EQ(COMPUTE_UTM_ZONE(), c.zone) << c.box.west << ".." << c.box.east;
    }
    // An unset box has a southern latitude of -8421.
    set_geometry(kUnsetBox);
    // The centre 0 is again on a zone boundary and gets the western zone, 30.
    EXPECT_EQ(COMPUTE_UTM_ZONE(), -30);
    // Only the two edges become NaN while centreLon stays 0, which would give zone 30. The
    // expected zone 1 therefore shows that the edges are what is read, and that NaN still yields a
    // defined zone.
    GEOMETRY.lonMin = GEOMETRY.lonMax = std::nan("");
    EXPECT_EQ(COMPUTE_UTM_ZONE(), -1);
}
