#include "platform/reserve_room-linux.h"
