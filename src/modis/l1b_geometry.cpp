// Level-1B geometry and channel bands.
#include "modis/modis.h"

ChannelBand RedData[3] = {{1, 0, 0, "EV_250_Aggr1km_RefSB"},
                          {1, 0, 0, "EV_250_Aggr500_RefSB"},
                          {1, 0, 0, "EV_250_RefSB"}};
ChannelBand GreenData[3] = {{2, 0, 0, "EV_500_Aggr1km_RefSB"}, {2, 0, 0, "EV_500_RefSB"},
                            {2, 0, 0, "*"}};
ChannelBand BlueData[3] = {{1, 0, 0, "EV_500_Aggr1km_RefSB"}, {1, 0, 0, "EV_500_RefSB"},
                           {1, 0, 0, "*"}};

// Stand-in: no viewing geometry is built yet.
int build_MODIS1B_geometry(const char *) { return 1; }
