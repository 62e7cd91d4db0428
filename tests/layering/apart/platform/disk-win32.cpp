#include "platform/system-win32.h"
