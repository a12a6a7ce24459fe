// Services of the generic image window and data conversion subsystem that other subsystems call.
#pragma once

#include "imageview/colour_tables.h"
#include "imageview/conversion.h"
#include "imageview/pixel_filter.h"
#include "imageview/typed_buffers.h"
