// Filled by the operations that use it.
#include "TOperationRig.h"

#include <gtest/gtest.h>

TEST(OperationRig, ConnectsToTheSimulatedSensor) {
  TOperationRig rig;
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  EXPECT_TRUE(rig.Dut().Connected());
}
