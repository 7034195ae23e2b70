// A further registration of the plain skip scheme under its own id and name.
#include "bbm/BBMgr_Skip.h"

BB_REGISTER_SCHEME(181, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage", &BBMgr_Skip::Construct)
