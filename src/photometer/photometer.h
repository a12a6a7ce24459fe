// Services of the sun-photometer network browser subsystem that other subsystems call.
#pragma once
