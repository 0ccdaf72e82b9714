#pragma once
// Picks the simulator provider named by the settings file's simulator source key.

#include <memory>
#include <string>

#include "simlink/FPCuser.h"

// source "recorded": the flight file at recordedFlightPath (opened as given: the caller resolves
// a relative name against the program folder) played at speed (0 = as fast as possible);
// "fsuipc": the FSUIPC client (Windows build only). nullptr with a message for the
// pilot in error when the source is unknown or unavailable, or the flight file is unusable.
std::unique_ptr<TFPCuser> CreateSimulatorLink(const std::string &source,
                                              const std::string &recordedFlightPath, double speed,
                                              std::string &error);
