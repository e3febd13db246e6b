// The registry helper over the registry store, the LonWorks driver list and
// the driver open test.
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "outside/helpers/registry_helper.h"
#include "outside/lonsim/network.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

using namespace helpers;

namespace {

// The network every test starts from: three interfaces and no devices. LON2 is described as not
// opening, with open error 4, and PIPE is in server mode.
constexpr const char* kInterfaces = R"({
  "interfaces": [ {"name": "LON1", "localNeuronId": "0A00000000F1"},
                  {"name": "LON2", "localNeuronId": "0A00000000F2", "opens": false, "openError": 4},
                  {"name": "PIPE", "localNeuronId": "0A00000000F3", "serverMode": true} ],
  "devices": []
})";

class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    lonsim::Network::SetCurrent(lonsim::Network::FromBytes(kInterfaces));
    // With the LonWorks key deleted before each test, the first look at the driver list finds it
    // missing and seeds it from this network.
    platform::RegistryStore().DeleteKey(platform::Hive::HKLM, "Software\\LonWorks");
  }
  // Clears the network so no later test sees this one.
  void TearDown() override { lonsim::Network::SetCurrent(nullptr); }

  // The way the network settings dialog lists the drivers.
  static QStringList ListDrivers() {
    RegistryHelper reg;
    long flag = 0, error = 0;
    // CreateKey leaves a disposition in flag, and EnumSubKey overwrites it before the loop first
    // tests it.
    reg.CreateKey("Software\\LonWorks\\DeviceDrivers\\", RegistryHelper::HKEY_LOCAL_MACHINE, 0, 0x3000F, flag, error);
    EXPECT_EQ(error, 0);
    QStringList names;
    // EnumSubKey clears flag for each name and sets it past the last. With three drivers, indexes
    // 0 to 2 give LON1, LON2 and PIPE, and index 3 ends the loop.
    for (long i = 0;; ++i) {
      QString name;
      reg.EnumSubKey(i, name, flag);
      if (flag != 0) break;
      names << name;
    }
    return names;
  }
};

}  // namespace

TEST_F(Helpers, DriverListIsSeededFromTheNetworkOnlyWhenMissing) {
  // The seeded list follows the network's interfaces in their order, and DriverNames reports the
  // same three.
  EXPECT_EQ(ListDrivers(), (QStringList{"LON1", "LON2", "PIPE"}));
  EXPECT_EQ(DriverNames(), (QStringList{"LON1", "LON2", "PIPE"}));

  platform::RegistryStore().DeleteKey(platform::Hive::HKLM, "Software\\LonWorks");
  // Once a drivers key exists, even one holding only LON9, it is listed as it stands and nothing
  // is seeded.
  platform::RegistryStore().CreateKey(platform::Hive::HKLM, QString(kDriversKey) + "\\LON9");
  EXPECT_EQ(ListDrivers(), QStringList{"LON9"});
}

TEST_F(Helpers, EnumSubKeyClearsTheDoneFlagForEveryName) {
  RegistryHelper reg;
  long flag = 0, error = 0;
  reg.CreateKey("Software\\LonWorks\\DeviceDrivers", RegistryHelper::HKEY_LOCAL_MACHINE, 0, 0x3000F, flag, error);
  // The flag is nonzero here, so a loop that tested it before the first EnumSubKey would stop at
  // once.
  EXPECT_NE(flag, 0);  // a disposition: the caller's loop starts with it
  QString name;
  reg.EnumSubKey(0, name, flag);
  EXPECT_EQ(name, "LON1");
  EXPECT_EQ(flag, 0);
  reg.EnumSubKey(3, name, flag);
  EXPECT_TRUE(name.isEmpty());
  EXPECT_NE(flag, 0);
  // A helper with no open key reports the end at once.
  RegistryHelper closed;
  closed.EnumSubKey(0, name, flag);
  EXPECT_NE(flag, 0);
}

TEST_F(Helpers, KeysAndValuesThroughTheHelper) {
  RegistryHelper app;
  long disposition = 0, error = -1;
  app.CreateKey("SOFTWARE\\Holmak\\PalixCB", RegistryHelper::HKEY_LOCAL_MACHINE, 0, 0x3000F, disposition, error);
  ASSERT_EQ(error, 0);
  RegistryHelper version;  // a key below another helper's open key
  // The parent can be another helper's open key, given by its KeyHandle.
  version.CreateKey("1.0", app.KeyHandle(), 0, 0x3000F, disposition, error);
  ASSERT_EQ(error, 0);
  version.SetValue("SplitterPos", RegistryHelper::REG_DWORD, 240, error);
  EXPECT_EQ(error, 0);
  version.SetValue("FileListGrid", RegistryHelper::REG_SZ, "a,b", error);
  EXPECT_EQ(error, 0);
  // A value type other than REG_DWORD or REG_SZ is refused, and nothing is written.
  version.SetValue("Bad", 3, "x", error);
  EXPECT_EQ(error, RegistryHelper::ERROR_INVALID_PARAMETER);

  RegistryHelper reader;
  reader.OpenKey(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\PalixCB\\1.0", 0x3000F, error);
  ASSERT_EQ(error, 0);
  long type = 0;
  QVariant value;
  reader.QueryValue("SplitterPos", type, value, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(type, RegistryHelper::REG_DWORD);
  EXPECT_EQ(value.toUInt(), 240u);
  reader.QueryValue("filelistgrid", type, value, error);  // names match without regard to case
  EXPECT_EQ(type, RegistryHelper::REG_SZ);
  EXPECT_EQ(value.toString(), "a,b");
  reader.QueryValue("Missing", type, value, error);
  EXPECT_EQ(error, RegistryHelper::ERROR_FILE_NOT_FOUND);
  reader.DeleteValue("SplitterPos", error);
  EXPECT_EQ(error, 0);
  // Deleting a value that is already gone reports ERROR_FILE_NOT_FOUND.
  reader.DeleteValue("SplitterPos", error);
  EXPECT_EQ(error, RegistryHelper::ERROR_FILE_NOT_FOUND);
  reader.CloseKey(error);
  EXPECT_EQ(error, 0);
  // After CloseKey the helper holds no key, so its calls fail with ERROR_INVALID_HANDLE.
  reader.QueryValue("FileListGrid", type, value, error);
  EXPECT_EQ(error, RegistryHelper::ERROR_INVALID_HANDLE);

  RegistryHelper missing;
  missing.OpenKey(RegistryHelper::HKEY_CLASSES_ROOT, ".pcf-nothing", 0x3000F, error);
  EXPECT_EQ(error, RegistryHelper::ERROR_FILE_NOT_FOUND);
  // The handle is saved before app closes it; once closed, it no longer serves as a parent.
  const quint32 stale = app.KeyHandle();
  app.CloseKey(error);
  missing.OpenKey(stale, "1.0", 0x3000F, error);
  EXPECT_EQ(error, RegistryHelper::ERROR_INVALID_HANDLE);
}

TEST_F(Helpers, DataFolders) {
  RegistryHelper reg;
  // With no DataFolder value set, the folder is XDG_DATA_HOME followed by /palix.
  EXPECT_EQ(reg.DataFolder(0), qEnvironmentVariable("XDG_DATA_HOME") + "/palix");
  EXPECT_EQ(reg.SharedDataFolder("Holmak Shared\\Configs"), reg.DataFolder() + "/Holmak Shared/Configs");
  // Backslashes become slashes and the ".." parts are dropped, so this name resolves to
  // DataFolder/etc.
  EXPECT_EQ(reg.SharedDataFolder("..\\..\\etc"), reg.DataFolder() + "/etc");
  // A DataFolder value under HKLM takes precedence over the default, and its trailing slash is
  // removed.
  RegistryHelper::WriteString(RegistryHelper::HKEY_LOCAL_MACHINE, "SOFTWARE\\Holmak\\Palix", "DataFolder",
                              "/srv/palix/");
  EXPECT_EQ(reg.DataFolder(0), "/srv/palix");
  // Deletes the value so later tests see the default folder again.
  platform::RegistryStore().DeleteValue(platform::Hive::HKLM, "SOFTWARE\\Holmak\\Palix", "DataFolder");
}

TEST_F(Helpers, LdvOpenOverTheDescribedInterfaces) {
  short handle = -1;
  EXPECT_EQ(ldv_open("LON1", handle), LDV_OK);
  EXPECT_GT(handle, 0);
  short second = -1;
  // Interface names match without regard to case, and an open interface cannot be opened again
  // until it is closed.
  EXPECT_EQ(ldv_open("lon1", second), LDV_ALREADY_OPEN);
  EXPECT_EQ(ldv_close(handle), LDV_OK);
  EXPECT_EQ(ldv_close(handle), LDV_NOT_OPEN);
  EXPECT_EQ(ldv_open("LON1", second), LDV_OK);
  EXPECT_EQ(ldv_close(second), LDV_OK);

  // An interface described as not opening returns its openError as the result.
  EXPECT_EQ(ldv_open("LON2", handle), 4);  // described as not opening
  EXPECT_EQ(ldv_open("LON7", handle), LDV_NOT_FOUND);
  EXPECT_EQ(ldv_open("", handle), LDV_NOT_FOUND);
  EXPECT_EQ(ldv_open(static_cast<const char*>(nullptr), handle), LDV_NOT_FOUND);
}

TEST_F(Helpers, NetworkDescriptionSettingChoosesTheNetwork) {
  const QByteArray saved = qgetenv("PALIX_NETWORK");
  // Unsets PALIX_NETWORK so that only the setting chooses the description path.
  qunsetenv("PALIX_NETWORK");
  LonTalkSettings().setNetworkDescription("/srv/sites/north.json");
  EXPECT_EQ(lonsim::Network::SourceDescriptionPath(), "/srv/sites/north.json");
  // An empty setting falls back to the demo description.
  LonTalkSettings().setNetworkDescription("");
  EXPECT_EQ(lonsim::Network::SourceDescriptionPath(), lonsim::Network::DemoDescriptionPath());
  if (!saved.isEmpty()) qputenv("PALIX_NETWORK", saved);
}
