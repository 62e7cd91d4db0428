#pragma once
#include "platform/system-posix.h"
