// Tag processor: syntax, lookup, blocks, switches and the help list.
#include "devices/tag_processor.h"

#include <gtest/gtest.h>
