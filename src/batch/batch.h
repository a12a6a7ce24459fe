// Services of the command-file language subsystem that other subsystems call.
#pragma once
