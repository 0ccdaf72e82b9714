// Builds without the Windows client: there is no FSUIPC to talk to.
#include "simlink/FsuipcLink.h"

std::unique_ptr<TFPCuser> CreateFsuipcLink(std::string &error) {
  error = "The FSUIPC simulator link is available only in the Windows build of ORBILOG; "
          "use the simulator source \"recorded\" here.";
  return nullptr;
}
