#include "platform/LocaleText.h"
