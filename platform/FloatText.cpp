#include "platform/FloatText.h"
