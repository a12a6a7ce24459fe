// Solar geometry against known values, and the aerosol model fit: the model found in a
// retrieval made from it, the 0.75 threshold, ties, and blocks without optical thickness.
#include "photometer/aerosol_fit.h"
#include "photometer/measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The 22 radii of a retrieval, 0.05 to 15 micrometres, evenly spaced in ln r.
std::vector<float> radii() {
    std::vector<float> r(22);
    for (int k = 0; k < 22; ++k) r[size_t(k)] = float(0.05 * std::pow(15.0 / 0.05, k / 21.0));
    return r;
}

class AerosolFit : public ::testing::Test {
  protected:
    std::vector<float> aot = std::vector<float>(4000, 0.0f);
    void SetUp() override {
        photo.nb_wavelengths = 4;
        const float wl[4] = {0.44f, 0.67f, 0.87f, 1.02f};
        std::memcpy(photo.wavelengths, wl, sizeof wl);
        photo.nb_measures = 2;
        photo.times[0] = 10 * 3600 + 20 * 60;
        photo.times[1] = 10 * 3600 + 40 * 60;
        // measurement 0: tau(1.02) 0.3, tau(0.44) 0.5; measurement 1: 0.9 and 1.2
        aot[0] = 0.5f;
        aot[3] = 0.3f;
        aot[4] = 1.2f;
        aot[7] = 0.9f;
        photo.aot = aot.data();
        photo.best_retrieval = -1;
        photo.best_correlation = -1.0f;
        photo.best_model_name[0] = '\0';
    }
    void TearDown() override { photo.aot = nullptr; }
};

}  // namespace

TEST(SolarGeometry, ZenithAnglesAndDaysOfTheYear) {
    struct Row {
        const char *date;
        int seconds;
        float lon, lat;
        float zenith;
    };
    // Day 80 is 21 March of a common year; day 1 at midnight puts the sun below the horizon.
    for (const Row &r : {Row{"21/03/2001", 43200, 0, 0, 1.92f}, {"21/03/2001", 43200, 90, 0, 88.11f},
                         {"01/01/2001", 0, 0, 0, 157.01f}}) {
        float z = 0;
        Zel_applysolarazim(r.date, r.seconds, r.lon, r.lat, &z);
        EXPECT_NEAR(z, r.zenith, 0.006) << r.date << " " << r.lon;
    }
    // Independent check: at local solar noon near the June solstice the zenith angle is the
    // latitude less the declination (about 23.44 degrees) within a few tenths of a degree.
    float z = 0;
    Zel_applysolarazim("21/06/2001", 12 * 3600 + 2 * 60, 0, 45, &z);
    EXPECT_NEAR(z, 45 - 23.44, 0.3);

    struct Day {
        int day, month, year, expected;
    };
    for (const Day &d : {Day{29, 2, 2000, 60}, {1, 3, 1900, 61}, {1, 3, 2001, 60}, {1, 1, 0, 1},
                         {1, 3, 0, 60}, {31, 12, 2004, 366}}) {
        int n = 0;
        qimo::day_number(d.day, d.month, d.year, &n);
        EXPECT_EQ(n, d.expected) << d.day << "/" << d.month << "/" << d.year;
    }
}

TEST_F(AerosolFit, ARetrievalMadeFromAModelFindsThatModel) {
    const std::vector<float> r = radii();
    std::vector<float> model(22), measured(22);
    // 10:30:00 lies as near 10:20 as 10:40: the earlier measurement drives the models.
    oceanic(0.3f, r.data(), model.data());
    for (int k = 0; k < 22; ++k) measured[size_t(k)] = 3.5f * model[size_t(k)];
    aerosols_models(4, "10:30:00", r.data(), measured.data());
    EXPECT_EQ(photo.best_retrieval, 4);
    EXPECT_STREQ(photo.best_model_name, "Oceanic");
    EXPECT_NEAR(photo.best_correlation, 1.0f, 1e-6);
    for (int k = 0; k < 22; ++k) {
        EXPECT_EQ(photo.best_radius[k], r[size_t(k)]);
        EXPECT_NEAR(photo.best_model[k], measured[size_t(k)], 1e-4f * measured[size_t(k)]);
    }

    // A later retrieval of equal correlation keeps the earlier one.
    aerosols_models(5, "10:30:00", r.data(), measured.data());
    EXPECT_EQ(photo.best_retrieval, 4);

    // The 0.44 um models take tau at 0.44 from the nearest measurement in time (10:39).
    photo.best_correlation = -1.0f;
    urbanpolu(1.2f, r.data(), model.data());
    aerosols_models(7, "10:39:00", r.data(), model.data());
    EXPECT_STREQ(photo.best_model_name, "UrbanHighAbsorption");
    EXPECT_EQ(photo.best_retrieval, 7);
}

// A retrieval whose correlation with the first model is exactly the threshold is taken; one
// just below it is not. The part of the retrieval outside the first model is orthogonal to
// every model, so every other model correlates less.
TEST_F(AerosolFit, ThresholdOfExactly075) {
    const std::vector<float> r = radii();
    std::vector<std::vector<double>> basis;
    auto centred = [](std::vector<double> v) {
        double m = 0;
        for (double x : v) m += x;
        for (double &x : v) x -= m / double(v.size());
        return v;
    };
    using Model = void (*)(float, const float *, float *);
    const Model models[6] = {dustap, oceanic, smokehabs, smokelabs, urbanclean, urbanpolu};
    std::vector<float> dust(22);
    dustap(0.3f, r.data(), dust.data());
    for (int k = 0; k < 6; ++k) {
        std::vector<float> v(22);
        models[k](k < 2 ? 0.3f : 0.5f, r.data(), v.data());
        basis.push_back(centred(std::vector<double>(v.begin(), v.end())));
    }
    // Gram-Schmidt: a direction orthogonal to the constant and to all six models.
    std::vector<double> o(22);
    for (int k = 0; k < 22; ++k) o[size_t(k)] = std::sin(1.7 * k) + 0.1 * k * k;
    o = centred(o);
    std::vector<std::vector<double>> done;
    for (auto b : basis) {
        for (const auto &d : done) {
            double p = 0;
            for (int k = 0; k < 22; ++k) p += b[size_t(k)] * d[size_t(k)];
            for (int k = 0; k < 22; ++k) b[size_t(k)] -= p * d[size_t(k)];
        }
        double n = 0;
        for (double x : b) n += x * x;
        for (double &x : b) x /= std::sqrt(n);
        done.push_back(b);
    }
    for (const auto &d : done) {
        double p = 0;
        for (int k = 0; k < 22; ++k) p += o[size_t(k)] * d[size_t(k)];
        for (int k = 0; k < 22; ++k) o[size_t(k)] -= p * d[size_t(k)];
    }
    double sd = 0, so = 0;
    for (int k = 0; k < 22; ++k) {
        sd += basis[0][size_t(k)] * basis[0][size_t(k)];
        so += o[size_t(k)] * o[size_t(k)];
    }
    // corr = 1 / sqrt(1 + b^2 so / sd) = 0.75 at b = sqrt(sd / so * (1 / 0.5625 - 1)).
    double b = std::sqrt(sd / so * (1.0 / 0.5625 - 1.0));
    auto retrieval = [&](double bb) {
        std::vector<float> m(22);
        for (int k = 0; k < 22; ++k) m[size_t(k)] = float(double(dust[size_t(k)]) + bb * o[size_t(k)]);
        return m;
    };
    auto cor_of = [&](double bb) {
        std::vector<float> m = retrieval(bb);
        float c, s;
        compute_std_cor(22, m.data(), dust.data(), &c, &s);
        return c;
    };
    // Step b until the single-precision correlation is exactly 0.75.
    double step = b * 1e-7;
    for (int i = 0; i < 2000 && cor_of(b) != 0.75f; ++i) b += cor_of(b) > 0.75f ? step : -step;
    ASSERT_EQ(cor_of(b), 0.75f);
    double below = b;
    for (int i = 0; i < 2000 && cor_of(below) >= 0.75f; ++i) below += step;
    ASSERT_LT(cor_of(below), 0.75f);

    std::vector<float> at = retrieval(b), under = retrieval(below);
    aerosols_models(1, "10:20:00", r.data(), under.data());
    EXPECT_EQ(photo.best_retrieval, -1);
    aerosols_models(2, "10:20:00", r.data(), at.data());
    EXPECT_EQ(photo.best_retrieval, 2);
    EXPECT_STREQ(photo.best_model_name, "Dust");
    EXPECT_EQ(photo.best_correlation, 0.75f);
}

TEST_F(AerosolFit, NoFitWithoutInputOrForAFlatRetrieval) {
    const std::vector<float> r = radii();
    std::vector<float> model(22);
    oceanic(0.3f, r.data(), model.data());
    photo.nb_measures = 0;
    aerosols_models(0, "10:20:00", r.data(), model.data());
    EXPECT_EQ(photo.best_retrieval, -1);
    photo.nb_measures = 2;
    photo.nb_wavelengths = 0;
    aerosols_models(0, "10:20:00", r.data(), model.data());
    EXPECT_EQ(photo.best_retrieval, -1);
    photo.nb_wavelengths = 4;
    const std::vector<float> flat(22, 2.0f);
    aerosols_models(0, "10:20:00", r.data(), flat.data());
    EXPECT_EQ(photo.best_retrieval, -1);
    EXPECT_EQ(photo.best_correlation, -1.0f);
}

TEST(MeasurementNames, FilterAndPhotoname) {
    char t[64] = "03/11/1999/x";
    filter(t);
    EXPECT_STREQ(t, "03111999x");
    struct Row {
        size_t length, kept;
    };
    for (const Row &row : {Row{10, 10}, {95, 95}, {96, 94}, {200, 94}}) {
        std::string name(row.length, 'a');
        name[1] = '_';
        char out[256];
        filter_photoname(out, name.c_str());
        EXPECT_EQ(std::strlen(out), row.kept) << row.length;
        EXPECT_EQ(out[1], ' ');
    }
}
