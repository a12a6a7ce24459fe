// Fresh plot records for every test: curves, objects and lists freed, start-up values set.
#pragma once

#include <gtest/gtest.h>

#include "plot/plot.h"

class PlotRecords : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
        windownum = 1;
        GRWIN = &GRAPH[1];
        xplotsets_records(24);
    }
    void TearDown() override {
        for (int n = 0; n < PLOT_WINDOWS; ++n) clear_all_all(n);
    }
    static void add_curve(int n, int slot, int points = 3, int kind = 0) {
        float x[64], y[64];
        for (int k = 0; k < points && k < 64; ++k) x[k] = y[k] = float(k);
        fill_data(n, x, y, points, slot, kind);
    }
};
