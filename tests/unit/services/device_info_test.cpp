#include "services/device_info.h"

#include <gtest/gtest.h>

TEST(DeviceInfo, EntriesReplaceInPlaceAndRenderWithSeparator) {
  CDeviceInfo info;
  EXPECT_EQ(CDeviceInfo::Aktuell(), &info);
  info.Setze("A", "1");
  info.Setze("AB", "2");  // a name that starts like another stays its own entry
  info.Setze("A", "x=y");
  EXPECT_EQ(info.Liste(), QStringList({"A=x=y", "AB=2"}));
  EXPECT_EQ(info.Wert("A"), "x=y");
  EXPECT_EQ(info.Wert("missing"), "");
  EXPECT_EQ(info.ListeText(), QString("A=x=y") + QChar(4) + "AB=2" + QChar(4));
}

TEST(DeviceInfo, AktuellIsClearedWithTheInstance) {
  { CDeviceInfo info; }
  EXPECT_EQ(CDeviceInfo::Aktuell(), nullptr);
}
