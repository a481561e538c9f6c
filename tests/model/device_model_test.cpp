/*
 * Checks that SlotsInUse yields the first slotCount records of slots. The result never runs past
 * the records the model actually holds, and the records it yields can be written through to the
 * model.
 */
#include <gtest/gtest.h>

#include "ntb/model/device_model.h"

namespace ntb {
namespace {

TEST(DeviceModel, SlotsInUseAreTheFirstSlotCountRecords) {
  DeviceModel model;
  model.ResetSlots(4);
  // slotCount is below the four records ResetSlots made, so the name left in record 2 must not
  // show up.
  model.slotCount = 2;
  model.slots.at(0).modelName = "4012H8";
  model.slots.at(1).modelName = "43105RC";
  model.slots.at(2).modelName = "left over";
  const auto inUse = model.SlotsInUse();
  ASSERT_EQ(inUse.size(), 2u);
  EXPECT_EQ(inUse[0].modelName, "4012H8");
  EXPECT_EQ(inUse[1].modelName, "43105RC");
}

TEST(DeviceModel, SlotsInUseStopAtTheRecordsTheModelHolds) {
  DeviceModel model;
  model.slotCount = 4;
  // slotCount claims four slots but only one record exists, so the result is capped at
  // slots.size(). With no records it is empty.
  model.slots.resize(1);
  EXPECT_EQ(model.SlotsInUse().size(), 1u);
  model.slots.clear();
  EXPECT_TRUE(model.SlotsInUse().empty());
}

TEST(DeviceModel, SlotsInUseLetTheRecordsBeChanged) {
  DeviceModel model;
  model.ResetSlots(2);
  model.slotCount = 2;
  // Binding SlotRecord& only compiles if SlotsInUse yields modifiable records, and the write must
  // land in model.slots itself.
  for (SlotRecord& slot : model.SlotsInUse()) slot.modelName = "4060";
  EXPECT_EQ(model.slots.at(1).modelName, "4060");
}

}  // namespace
}  // namespace ntb
