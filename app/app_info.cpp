// The program's name and version (kept in a source so the library is never empty).
#include "app/app_info.h"
