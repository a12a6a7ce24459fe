// Services of the file-content window and data views subsystem that other subsystems call.
#pragma once
