#pragma once
#include "base/whole.h"
