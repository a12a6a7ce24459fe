// Titles of the data set shown and the location icon of the file-content window.
#include "content/content.h"

#include "modis/modis.h"

char IMAGE_TITLE[256] = "";

SmallIconRecord SMALL_ICON_DRAWN = {0, 0, 0, 0, 0};

// Draws nothing: notes the box the icon would show.
void Small_icons_buildexpose() {
    SMALL_ICON_DRAWN.drawn++;
    SMALL_ICON_DRAWN.latMin = GEOMETRY.latMin;
    SMALL_ICON_DRAWN.latMax = GEOMETRY.latMax;
    SMALL_ICON_DRAWN.lonMin = GEOMETRY.lonMin;
    SMALL_ICON_DRAWN.lonMax = GEOMETRY.lonMax;
}
