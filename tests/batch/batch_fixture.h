// Shared set-up of the in-process tests of the command-file language: fresh option
// tables, an empty journal, batch messages on standard output, and the directories that
// the directory commands change put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/journal.h"
#include "batch/batch.h"
#include "hdf/hdf.h"
#include "proj/proj.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace gryvane_test {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        gryvane::reset_command_tables();
        gryvane::clear_noted_calls();
        savedNodisplay_ = NODISPLAY;
        NODISPLAY = 1;
        memcpy(savedHome_, dirHome, sizeof dirHome);
        memcpy(savedDirName_, dirName, sizeof dirName);
        savedMaps_ = MAPDIRECT ? MAPDIRECT : "";
        savedTmp_ = MISCFILES.tmpDir ? MISCFILES.tmpDir : "";
    }
    void TearDown() override {
        gryvane::reset_command_tables();
        NODISPLAY = savedNodisplay_;
        memcpy(dirHome, savedHome_, sizeof dirHome);
        memcpy(dirName, savedDirName_, sizeof dirName);
        free(MAPDIRECT);
        MAPDIRECT = savedMaps_.empty() ? nullptr : strdup(savedMaps_.c_str());
        free(MISCFILES.tmpDir);
        MISCFILES.tmpDir = savedTmp_.empty() ? nullptr : strdup(savedTmp_.c_str());
        MISCFILES.geometryFile.clear();
        for (char *&d : ASSOCDIR) {
            free(d);
            d = nullptr;
        }
    }

    // Standard output of `f`.
    template <typename F>
    static std::string output_of(F f) {
        fflush(stdout);
        testing::internal::CaptureStdout();
        f();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    // Runs one command line through the dispatcher; returns what it printed.
    static std::string dispatch(const std::string &text) {
        std::string line = text;
        return output_of([&] { Ftr_get_scan_line(line); });
    }

private:
    int savedNodisplay_ = 0;
    char savedHome_[sizeof dirHome];
    char savedDirName_[sizeof dirName];
    std::string savedMaps_, savedTmp_;
};

}  // namespace gryvane_test
