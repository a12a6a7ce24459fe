// Services of the plotting engine, plot windows, curve analysis and contours subsystem that other subsystems call.
#pragma once
