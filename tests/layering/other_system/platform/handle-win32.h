#pragma once
#include "platform/descriptor-posix.h"
