#include <gtest/gtest.h>

#include "fixtures/registry.h"
#include "framework/context.h"

namespace {
TEST(CodeTables, PlaceholderBuilds) { SUCCEED(); }
}  // namespace
