#include "platform/reserve_room-linux.h"
#include "platform/system-posix.h"
