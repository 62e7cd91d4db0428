#pragma once
#include <cstdint>
#include <string_view>
#include "base/text.h"
