// Services of the user RGB composition subsystem that other subsystems call.
#pragma once
