/*
 * Replaces two entries of the HDF call table so that a chosen describe or read call fails, and
 * counts the values requested by reads. The static replacements reach their counters through
 * active_, so one object may exist at a time; its destructor restores the whole table.
 */
#include "support/sd_faults.h"

namespace hdf_test {

SdFaults *SdFaults::active_ = nullptr;

SdFaults::SdFaults() {
    active_ = this;
    hdf_sd::calls.getinfo = getinfo;
    hdf_sd::calls.readdata = readdata;
}

SdFaults::~SdFaults() {
    hdf_sd::calls = hdf_sd::library_calls();
    active_ = nullptr;
}

intn SdFaults::getinfo(int32 sds, char *name, int32 *rank, int32 *dims, int32 *type,
                       int32 *attributes) {
    SdFaults &f = *active_;
    // The failing call is counted too, and equality makes just that one fail.
    if (++f.describes_ == f.failDescribe_) return FAIL;
    return hdf_sd::library_calls().getinfo(sds, name, rank, dims, type, attributes);
}

intn SdFaults::readdata(int32 sds, int32 *start, int32 *stride, int32 *count, void *data) {
    SdFaults &f = *active_;
    if (++f.reads_ == f.failRead_) return FAIL;
    char name[H4_MAX_NC_NAME];
    int32 rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attributes = 0;
    // Asks the library directly, so this lookup doesn't raise describes_.
    if (hdf_sd::library_calls().getinfo(sds, name, &rank, dims, &type, &attributes) != FAIL) {
        long n = 1;
        for (int i = 0; i < rank; i++) n *= count[i];
        f.values_ += n;
    }
    return hdf_sd::library_calls().readdata(sds, start, stride, count, data);
}

}  // namespace hdf_test
