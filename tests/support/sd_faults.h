// A fault-injecting stand-in for the SD calls of the slice, geolocation and direct
// readers: counts the calls and fails the n-th description or the n-th read.
#pragma once

#include "hdf/sd_calls.h"

namespace hdf_test {

class SdFaults {
public:
    SdFaults();
    ~SdFaults();
    SdFaults(const SdFaults &) = delete;
    SdFaults &operator=(const SdFaults &) = delete;

    // 1-based number of the call to fail; 0 fails none.
    void fail_describe(int call) { failDescribe_ = call; }
    void fail_read(int call) { failRead_ = call; }
    int describes() const { return describes_; }
    int reads() const { return reads_; }
    // Values the reads asked for, over all of them.
    long values() const { return values_; }

private:
    static intn getinfo(int32 sds, char *name, int32 *rank, int32 *dims, int32 *type,
                        int32 *attributes);
    static intn readdata(int32 sds, int32 *start, int32 *stride, int32 *count, void *data);
    static SdFaults *active_;
    int failDescribe_ = 0, failRead_ = 0, describes_ = 0, reads_ = 0;
    long values_ = 0;
};

}  // namespace hdf_test
