#pragma once
// The FSUIPC client of this build: the window-message client on Windows, none elsewhere (the
// build picks the source file). Used by CreateSimulatorLink only.

#include <memory>
#include <string>

#include "simlink/FPCuser.h"

std::unique_ptr<TFPCuser> CreateFsuipcLink(std::string &error);
