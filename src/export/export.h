// Services of the export writers and printing subsystem that other subsystems call.
#pragma once
