#pragma once
#include "screen/screen.h"
