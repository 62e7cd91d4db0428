#include "screen/screen.h"
#include <string>
