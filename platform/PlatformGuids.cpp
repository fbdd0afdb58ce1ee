// Interface identifiers that the platform headers declare but its import
// libraries do not define: instantiated here, once for the whole module.
#include "DShow.h"
#include <initguid.h>
#include <qnetwork.h>
