// Compiled as part of a web-layer target: the workflow sits above the web link, so its header must
// not be found. The layering check expects this file to fail with exactly that.
#include "web/StatusRequests.h"
#include "workflow/MainWorkflow.h"
