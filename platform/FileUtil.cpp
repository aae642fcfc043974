#include "platform/FileUtil.h"
