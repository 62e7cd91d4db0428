#include "platform/standard_streams.h"
