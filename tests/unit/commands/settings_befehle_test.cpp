/*
 * Tests the SET_SETTINGS and GET_SETTINGS handlers against a program set up in a temporary folder,
 * with a real file controller, an encrypted settings store and device information, while recording
 * targets capture what the commands ask of the session, the ping timer and maintenance. The
 * commands object is built lazily from the current targets, so a test that changes a target resets
 * it before the next call. Known names answer "OK" or a value, unknown names answer the error mark
 * plus the item separator and text and leave a report, and missing items throw EQZFehler instead.
 * Further tests cover the local-time format, the resize infos built on the main thread for a task,
 * the encrypted auto-login password and registration on the session dispatcher.
 */
#include "commands/settings_befehle.h"

#include "base/error.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "comm/crypt.h"
#include "comm/tcp_nachricht.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/datenbank.h"
#include "services/device_info.h"
#include "services/file_ctrl.h"
#include "services/ini_file.h"
#include "services/installation.h"
#include "services/work_dirs.h"
#include "toolkit/ui_context.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QChar F(kTcpFeld);
const QChar I(kTcpItem);
const QChar ZM(kZeilenMarke);
// Unlike the other command tests, this error mark is "!FEHLER!" followed by the item separator.
const QString kFehler = QStringLiteral("!FEHLER!") + QChar(kTcpItem);

// Loads a fresh copy of the file on each call, so it sees what a command has just written to disk.
std::optional<QString> IniWert(const QString& pfad, const QString& sektion, const QString& schluessel) {
  CQZIniDatei ini;
  ini.Laden(pfad);
  return ini.Wert(sektion, schluessel);
}

// A program of its own in a temporary folder: home directory with its work
// folders (real file controller), the real encrypted settings store, the
// device information, and targets that record what the commands ask of the
// session client, the ping timer and the main window.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // Home and program folder are global; both are saved here and restored in TearDown.
    alte_home_ = QZWorkDirs::Home();
    alter_prog_ = QZWorkDirs::ProgramDir();
    home_ = tmp_.filePath("home") + "/";
    QZWorkDirs::SetProgramDir(tmp_.filePath("prog"));
    QDir().mkpath(tmp_.filePath("prog"));
    QZMain_Callbacks::SetBeenden([] { return false; });
    // After SetBeenden, which installs its own test-environment getter: the
    // reports carry the technical text.
    QZDiag_SetTestUmgebung([] { return QStringLiteral("TEST"); });
    QZDiag_SetErrorDir(tmp_.path());
    // Only the report text is kept; tests count the entries and search them for the message.
    QZDiag_SetSessionEnd([this](const QString&, const QString& text, bool) { berichte << text; });

    // The only home candidate is the temporary home, so the work folders the commands create land
    // inside it.
    file_ctrl_ = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{.home_kandidaten = {home_}});
    ASSERT_TRUE(file_ctrl_->Bereit()) << file_ctrl_->Fehler().toStdString();
    // Reloaded after the program folder changes here, and again in TearDown after it is restored.
    CQZInstallation::Instance().Neu_Laden();
    // The store lives under the temporary home with a fixed key; Connect must succeed or the test
    // stops with the store's message.
    db_ = std::make_unique<CDatenbank>("system", "settings", home_ + "Daten",
                                       QStringLiteral("Test-Schluessel-0123456789abcdefg"));
    ASSERT_TRUE(db_->Connect()) << db_->Y8_ERR_MSG().toStdString();
    device_info_ = std::make_unique<CDeviceInfo>();
    // "alt" is the starting device id that failing commands are checked to leave alone.
    device_info_->SetDeviceID("alt");

    // Every target reads fixture members only when called; setting a target to nullptr and
    // resetting befehle_ simulates a missing service.
    ziele_.Datenbank = [this] { return db_.get(); };
    ziele_.FileCtrl = [this] { return file_ctrl_.get(); };
    ziele_.SetReconnect = [this](const QString& id) { reconnect << id; };
    ziele_.PingSetTimeout = [this](int s) { timeout = s; };
    ziele_.PingSetServerTimeout = [this](int s) { server_timeout = s; };
    ziele_.PingSendResize = [this](bool r) { send_resize << r; };
    // Records whether the size was asked on the main thread, which the task test checks.
    ziele_.ClientSize = [this] {
      client_size_auf_main = IstMainThread();
      return QSize(1024, 768);
    };
    ziele_.ObjProZeile = [] { return 3; };
    // Records the requested maintenance action and answers with wartung_antwort, so a test can
    // pick success or an error text.
    ziele_.DeinstallBereinigen = [this](const QString& aktion) {
      wartung << aktion;
      return wartung_antwort;
    };
  }

  void TearDown() override {
    // The commands are destroyed before the objects their targets hand out, then every global the
    // tests touch is reset: language "de", auto export off, no session or user.
    befehle_.reset();
    device_info_.reset();
    db_.reset();
    file_ctrl_.reset();
    QZSprache_Laden("de");
    QZCtrl_SetTextRKAutoExport(false);
    SetSessionID(QString());
    SetUserLoggedIn(QString());
    QZMain_Callbacks::Clear();
    QZDiag_SetEndingTest({});
    QZDiag_SetTestUmgebung({});
    QZDiag_SetSessionEnd({});
    QZDiag_SetErrorDir(QString());
    QZWorkDirs::SetHome(alte_home_);
    QZWorkDirs::SetProgramDir(alter_prog_);
    CQZInstallation::Instance().Neu_Laden();
  }

  // Built on first use from the current ziele_; after changing a target, reset befehle_ so the
  // next call builds the commands anew.
  CQZSettingsBefehle& Befehle() {
    if (!befehle_) befehle_ = std::make_unique<CQZSettingsBefehle>(ziele_);
    return *befehle_;
  }
  QString Set(const QStringList& args) { return Befehle().Befehl_Set_Settings(nullptr, args); }
  QString Get(const QStringList& args) { return Befehle().Befehl_Get_Settings(nullptr, args); }

  // Reads the stored record for key, trimmed, or "<fehlt>" when the store has no record.
  QString Gespeichert(const QString& key) {
    db_->SetKey(key);
    return db_->ReadKey() ? db_->Datensatz().trimmed() : QStringLiteral("<fehlt>");
  }

  QTemporaryDir tmp_;
  QString home_, alte_home_, alter_prog_;
  std::unique_ptr<CFileCtrl> file_ctrl_;
  std::unique_ptr<CDatenbank> db_;
  std::unique_ptr<CDeviceInfo> device_info_;
  RQZSettingsZiele ziele_;
  std::unique_ptr<CQZSettingsBefehle> befehle_;

  QStringList berichte, reconnect, wartung;
  QList<bool> send_resize;
  QString wartung_antwort = QStringLiteral("OK");
  // -1 means the ping target was never called.
  int timeout = -1, server_timeout = -1;
  // Atomic because it is written on the main thread while a task on another thread may wait on the
  // result.
  std::atomic<bool> client_size_auf_main{false};
};

// The cases run in order on one fixture, so later cases see earlier effects: "FARBE rot"
// overwrites "blau", and the unknown "TCP_RECONNECT X" leaves the list recorded by "AKTIV".
TEST_F(Settings, SetSettingsAnswersAndEffects) {
  // Values the command cannot read become defaults: "abc" and "4.5" set the timeouts to 0,
  // lowercase "j" leaves the export off, and a language name that is not plain leaves "de" even
  // right after "en".
  const struct {
    QStringList args;
    QString antwort;
    std::function<void()> pruefe;
  } faelle[] = {
      {{"QZ_SESSION_TIMEOUT", "abc"}, "OK", [&] { EXPECT_EQ(timeout, 0); }},
      {{"QZ_SESSION_TIMEOUT", "900"}, "OK", [&] { EXPECT_EQ(timeout, 900); }},
      {{"SERVER_WAIT_TIMEOUT", "45"}, "OK", [&] { EXPECT_EQ(server_timeout, 45); }},
      {{"SERVER_WAIT_TIMEOUT", "4.5"}, "OK", [&] { EXPECT_EQ(server_timeout, 0); }},
      {{"QZ_SESSION_ID", "S-4711"}, "OK", [] { EXPECT_EQ(SessionID(), "S-4711"); }},
      {{"QZCTRL_TextRKAutoExport", "J"}, "OK", [] { EXPECT_TRUE(QZCtrl_TextRKAutoExport()); }},
      {{"QZCTRL_TextRKAutoExport", "j"}, "OK", [] { EXPECT_FALSE(QZCtrl_TextRKAutoExport()); }},
      {{"QZ_SPRACHE", "en"}, "OK", [] { EXPECT_EQ(QZSprache_Aktuell(), "en"); }},
      {{"QZ_SPRACHE", "../../x"}, "OK", [] { EXPECT_EQ(QZSprache_Aktuell(), "de"); }},
      {{"QZ_TESTUMGEBUNG", "T1"}, "OK", [] { EXPECT_EQ(QZMain_TestUmgebung(), "T1"); }},
      {{"QZ_TESTMANDANT", "M1"}, "OK", [] { EXPECT_EQ(QZMain_TestMandant(), "M1"); }},
      {{"QZ_UMGEBUNGSINFO", "U1"}, "OK", [] { EXPECT_EQ(QZMain_Umgebungsinfo(), "U1"); }},
      {{"SERVER_VERTPRG", "V1"}, "OK", [] { EXPECT_EQ(CQZSettingsBefehle::VertProg(), "V1"); }},
      {{"LOGIN", "hans"}, "OK", [] { EXPECT_EQ(UserLoggedIn(), "hans"); }},
      {{"FID", "sitzung1"}, "OK",
       [&] { EXPECT_TRUE(QFileInfo(home_ + "Downloads/sitzung1").isDir()); }},
      // Item 3 is the id, item 2 is not used; an unknown value changes nothing.
      {{"TCP_RECONNECT", "AKTIV", "nicht", "sec-id-1"}, "OK",
       [&] { EXPECT_EQ(reconnect, QStringList{"sec-id-1"}); }},
      {{"TCP_RECONNECT", "X"}, "OK", [&] { EXPECT_EQ(reconnect, QStringList{"sec-id-1"}); }},
      {{"TCP_RECONNECT", "INAKTIV"}, "OK",
       [&] { EXPECT_EQ(reconnect, (QStringList{"sec-id-1", ""})); }},
      {{"DB_SYSTEM", "DEVICE_ID_2", "abc"}, "OK", [&] {
         // DEVICE_ID_2 counts as a device-id key: it changes the device information and is stored
         // as well.
         EXPECT_EQ(device_info_->DeviceID(), "abc");
         EXPECT_EQ(Gespeichert("DEVICE_ID_2"), "abc");
       }},
      {{"DB_SYSTEM", "FARBE", "blau"}, "OK", [&] {
         // Any other key is only stored; the device id stays at the value of the previous case.
         EXPECT_EQ(device_info_->DeviceID(), "abc");
         EXPECT_EQ(Gespeichert("FARBE"), "blau");
       }},
      // An existing key is overwritten.
      {{"DB_SYSTEM", "FARBE", "rot"}, "OK", [&] { EXPECT_EQ(Gespeichert("FARBE"), "rot"); }},
      {{"UPDATE"}, "OK", [&] { EXPECT_EQ(wartung, QStringList{"UPDATE"}); }},
      {{"Foo"}, kFehler + "Einstellung 'Foo' unbekannt.", [&] {
         // Of all the cases only the unknown name leaves a report.
         ASSERT_EQ(berichte.size(), 1);
         EXPECT_TRUE(berichte[0].contains("Einstellung 'Foo' unbekannt.")) << berichte[0].toStdString();
       }},
      // Names are compared exactly.
      {{"login", "x"}, kFehler + "Einstellung 'login' unbekannt.",
       [&] { EXPECT_EQ(UserLoggedIn(), "hans"); }},
  };
  for (const auto& f : faelle) {
    // Failures are labelled with the items joined by '|'.
    SCOPED_TRACE(f.args.join('|').toStdString());
    EXPECT_EQ(Set(f.args), f.antwort);
    f.pruefe();
  }
  // No setting here asks the ping timer to send a resize.
  EXPECT_TRUE(send_resize.isEmpty());
}

TEST_F(Settings, MaintenanceAnswersWrapTheirErrors) {
  // Maintenance answers in the "<Error:" form come back behind the error mark; "OK" passes
  // unchanged.
  wartung_antwort = "<Error:TCode#kaputt>";
  EXPECT_EQ(Set({"BEREINIGEN"}), kFehler + "<Error:TCode#kaputt>");
  EXPECT_EQ(Set({"DEINSTALL"}), kFehler + "<Error:TCode#kaputt>");
  wartung_antwort = "OK";
  EXPECT_EQ(Set({"AUTOUPDATE"}), "OK");
  EXPECT_EQ(wartung, (QStringList{"BEREINIGEN", "DEINSTALL", "AUTOUPDATE"}));

  // Without the maintenance work the command fails and says why.
  ziele_.DeinstallBereinigen = nullptr;
  // Rebuilt so the commands see the missing maintenance target.
  befehle_.reset();
  EXPECT_EQ(Set({"UPDATE"}), kFehler + "Wartungsfunktion 'UPDATE' ist nicht verfügbar.");
}

// A name whose items are missing throws EQZFehler, among them TCP_RECONNECT with AKTIV but no
// third item, the id; none of the effects checked below happen and no report is written.
TEST_F(Settings, MissingItemsFailTheCommandAfterEarlierSteps) {
  const QList<QStringList> faelle = {
      {},
      {"QZ_SESSION_TIMEOUT"},
      {"LOGIN"},
      {"TCP_RECONNECT"},
      {"TCP_RECONNECT", "AKTIV", "x"},
      {"DB_SYSTEM"},
      {"DB_SYSTEM", "DEVICE_ID"},
      {"FID"},
  };
  for (const QStringList& args : faelle) {
    SCOPED_TRACE(args.join('|').toStdString());
    EXPECT_THROW(Set(args), EQZFehler);
  }
  // GET_SETTINGS throws the same way for an empty list and for DB_SYSTEM without a key.
  EXPECT_THROW(Get({"DB_SYSTEM"}), EQZFehler);
  EXPECT_THROW(Get({}), EQZFehler);
  EXPECT_EQ(device_info_->DeviceID(), "alt");
  EXPECT_TRUE(reconnect.isEmpty());
  EXPECT_EQ(timeout, -1);
  EXPECT_TRUE(berichte.isEmpty());
}

TEST_F(Settings, FolderIdThatIsNoPlainNameFailsAndChangesNothing) {
  // FID creates a folder of that name, here checked under tmp and in the settings test under
  // Downloads.
  EXPECT_EQ(Set({"FID", "gut"}), "OK");
  // A name that climbs out of the folder throws and creates nothing outside.
  EXPECT_THROW(Set({"FID", "../aussen"}), EQZFehler);
  EXPECT_FALSE(QFileInfo::exists(home_ + "aussen"));
  EXPECT_TRUE(QFileInfo(home_ + "tmp/gut").isDir());

  // Without a file controller even a plain name throws.
  ziele_.FileCtrl = [] { return static_cast<CFileCtrl*>(nullptr); };
  befehle_.reset();
  EXPECT_THROW(Set({"FID", "gut"}), EQZFehler);
}

// Stored records are read back without the surrounding blanks and the trailing control character;
// a record of only blanks counts as missing, and a device-id key without data answers "!NEUE_ID!"
// and takes that as the device id.
TEST_F(Settings, GetDbSystemReadsTrimmedRecordsAndHandsOutNewDeviceIds) {
  ASSERT_EQ(Set({"DB_SYSTEM", "KUNDE", QString("\t  Meier ") + QChar(0x02)}), "OK");
  ASSERT_EQ(Set({"DB_SYSTEM", "LEER", "     "}), "OK");
  const struct {
    QString key;
    QString antwort;
    QString device_id;
  } faelle[] = {
      {"KUNDE", "Meier", "alt"},
      {"LEER", kFehler + "Keine Daten zur Systemeinstellung 'LEER' vorhanden!", "alt"},
      {"FEHLT", kFehler + "Keine Daten zur Systemeinstellung 'FEHLT' vorhanden!", "alt"},
      {"DEVICE_ID", "!NEUE_ID!", "!NEUE_ID!"},
      {"DEVICE_ID_X", "!NEUE_ID!", "!NEUE_ID!"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.key.toStdString());
    EXPECT_EQ(Get({"DB_SYSTEM", f.key}), f.antwort);
    EXPECT_EQ(device_info_->DeviceID(), f.device_id);
  }
  // The server's new id is stored and read back as the device id.
  ASSERT_EQ(Set({"DB_SYSTEM", "DEVICE_ID", "D-77"}), "OK");
  EXPECT_EQ(device_info_->DeviceID(), "D-77");
  EXPECT_EQ(Get({"DB_SYSTEM", "DEVICE_ID"}), "D-77");
  EXPECT_EQ(device_info_->DeviceID(), "D-77");
  EXPECT_TRUE(berichte.isEmpty());
}

TEST_F(Settings, WithoutTheStoreWritesAndReadsReportTheirErrors) {
  ziele_.Datenbank = nullptr;
  befehle_.reset();
  // Without the store, writing fails with a message, yet the device id is set before the write is
  // tried.
  EXPECT_EQ(Set({"DB_SYSTEM", "DEVICE_ID", "neu"}),
            kFehler + "Wert zur Systemeinstellung 'DEVICE_ID' konnte nicht gespeichert werden!");
  EXPECT_EQ(device_info_->DeviceID(), "neu");  // set before the store is written
  // Reading without the store answers like a missing record.
  EXPECT_EQ(Get({"DB_SYSTEM", "KUNDE"}), kFehler + "Keine Daten zur Systemeinstellung 'KUNDE' vorhanden!");
}

TEST_F(Settings, GetSettingsSimpleNames) {
  device_info_->Setze("OS", "Linux");
  device_info_->Setze("NID", "rechner");
  // Without a token the answer is "<NO_TOKEN>"; the device infos are name=value pairs, each
  // followed by kTcpInfo, in the order they were set.
  EXPECT_EQ(Get({"FirebaseToken"}), "<NO_TOKEN>");
  EXPECT_EQ(Get({"DEVICE_INFOS"}), QString("OS=Linux") + QChar(kTcpInfo) + "NID=rechner" + QChar(kTcpInfo));
  // LOCAL_TIME is date, hours and minutes, seconds with milliseconds, and the offset in hours.
  EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{4}_\\d{5}_-?\\d{1,2}$").match(Get({"LOCAL_TIME"})).hasMatch());
  EXPECT_TRUE(berichte.isEmpty());

  // Unknown names, including a different letter case, answer with the error mark; only this first
  // one is checked for its report.
  EXPECT_EQ(Get({"Foo"}), kFehler + "Einstellung 'Foo' unbekannt.");
  ASSERT_EQ(berichte.size(), 1);
  EXPECT_TRUE(berichte[0].contains("Einstellung 'Foo' unbekannt."));
  EXPECT_EQ(Get({"local_time"}), kFehler + "Einstellung 'local_time' unbekannt.");
}

// The offset is given in whole hours cut toward zero: 19800 s is 5.5 h and gives 5, -12600 s is
// -3.5 h and gives -3; 9 s 250 ms is written "09250".
TEST(LocalTime, WholeHoursOfTheOffsetNegativeWest) {
  const QDate d(2025, 1, 31);
  const QTime t(14, 5, 9, 250);
  const struct {
    int offset_s;
    const char* text;
  } faelle[] = {
      {3600, "20250131_1405_09250_1"},     {0, "20250131_1405_09250_0"},
      {-5 * 3600, "20250131_1405_09250_-5"}, {19800, "20250131_1405_09250_5"},   // +05:30
      {-12600, "20250131_1405_09250_-3"},  // -03:30
      {14 * 3600, "20250131_1405_09250_14"},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(CQZSettingsBefehle::LocalTime(QDateTime(d, t, QTimeZone(f.offset_s))), f.text) << f.offset_s;
}

TEST_F(Settings, ResizeInfosDropThePendingReportAndListWhatExists) {
  device_info_->SetBildschirm(QSizeF(1024, 768), QSizeF(1920, 1080));
  // ClientSize comes from the target, ClientPixels and ScreenPixels from the device information,
  // Obj_Pro_Zeile from the target, each followed by ZM.
  EXPECT_EQ(Get({"RESIZE_INFOS"}), QString("ClientSize=1024x768") + ZM + "ClientPixels=1024x768" + ZM +
                                       "ScreenPixels=1920x1080" + ZM + "Obj_Pro_Zeile=3" + ZM);
  // Building the infos hands false to the resize target once.
  EXPECT_EQ(send_resize, QList<bool>{false});

  // Fractions in the user's notation.
  const QLocale vorher = QZLocale()->locale;
  // In German notation 1536.5 is written "1536,5"; whole values have no fraction.
  QZLocale_Setzen(QLocale(QLocale::German, QLocale::Germany));
  device_info_->SetBildschirm(QSizeF(1536.5, 864), QSizeF(2560, 1440));
  EXPECT_EQ(Befehle().GetResizeInfos(), QString("ClientSize=1024x768") + ZM + "ClientPixels=1536,5x864" + ZM +
                                            "ScreenPixels=2560x1440" + ZM + "Obj_Pro_Zeile=3" + ZM);
  QZLocale_Setzen(vorher);

  // No device information, no object controller.
  device_info_.reset();
  ziele_.ObjProZeile = nullptr;
  befehle_.reset();
  // With neither the device information nor the ObjProZeile target only ClientSize remains.
  EXPECT_EQ(Befehle().GetResizeInfos(), QString("ClientSize=1024x768") + ZM);
}

TEST_F(Settings, FromASessionTaskTheMainThreadBuildsTheResizeInfos) {
  std::atomic<bool> fertig{false};
  QString antwort, export_antwort;
  IQZTask task;
  // Both commands run inside a session task; the size target must still be reached on the main
  // thread, and the export switch must take effect.
  QZTask_NeuerTask(task, "SettingsTest.Task", [&] {
    antwort = Get({"RESIZE_INFOS"});
    export_antwort = Set({"QZCTRL_TextRKAutoExport", "J"});
    fertig = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return fertig.load(); }));
  // The task has already finished its work; this only joins it before the checks.
  QZTask_WarteAufEnde(task, 0);
  EXPECT_TRUE(client_size_auf_main.load());
  EXPECT_TRUE(antwort.startsWith("ClientSize=1024x768" + QString(ZM))) << antwort.toStdString();
  EXPECT_EQ(export_antwort, "OK");
  EXPECT_TRUE(QZCtrl_TextRKAutoExport());
}

TEST_F(Settings, AutoLoginReplacesAPlainPasswordByItsEncryptedForm) {
  const QString ini = home_ + "vindra.ini";
  // Nothing configured: both keys are written empty.
  EXPECT_EQ(CQZSettingsBefehle::HoleAutoLogin(), QString(ZM));
  EXPECT_EQ(IniWert(ini, "AutoLogin", "User"), QString());
  EXPECT_EQ(IniWert(ini, "AutoLogin", "Password"), QString());

  CQZIniDatei datei;
  datei.Laden(ini);
  datei.SetzeWert("AutoLogin", "User", "hans");
  datei.SetzeWert("AutoLogin", "Password", "Klartext-Geheim1");
  datei.Speichern(ini);

  // A plain password is answered as it is and at once replaced in the file by its encrypted form,
  // which decrypts with the installation's auto-login key.
  EXPECT_EQ(CQZSettingsBefehle::HoleAutoLogin(), "hans" + QString(ZM) + "Klartext-Geheim1");
  const QString verschluesselt = IniWert(ini, "AutoLogin", "Password").value_or(QString());
  EXPECT_FALSE(verschluesselt.isEmpty());
  EXPECT_NE(verschluesselt, "Klartext-Geheim1");
  EXPECT_EQ(QZAES_PasswortLesen(CQZInstallation::Instance().AutoLoginKey(), verschluesselt, true).Klartext,
            "Klartext-Geheim1");

  // The second read decrypts and leaves the file as it is.
  const QByteArray inhalt = [&] {
    QFile f(ini);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_EQ(Get({"AutoLogin"}), "hans" + QString(ZM) + "Klartext-Geheim1");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The second read decrypts the stored form and leaves the file byte for byte unchanged.
  EXPECT_EQ(f.readAll(), inhalt);

  // The answer carrying the password is masked wherever it is logged.
  const QString zeile = "C-->S FUNK" + QString(F) + "GET_SETTINGS" + F + "hans" + ZM + "Klartext-Geheim1" + F;
  // A logged line whose answer carries the password must not show it.
  EXPECT_FALSE(QZDebug_Schwaerzen(zeile).contains("Klartext-Geheim1"));
}

TEST_F(Settings, TheSessionDispatcherReachesBothHandlers) {
  // The shared session dispatcher is used here, so the test checks that destroying the commands
  // removes their registration.
  CQZDispatcher& d = CQZDispatcher::Instance();
  Befehle().Registrieren();
  ASSERT_TRUE(d.Registriert("SET_SETTINGS"));
  ASSERT_TRUE(d.Registriert("GET_SETTINGS"));

  const auto rufe = [&](const QString& name, const QString& args) {
    // Each call must produce an answer to send; rufe returns the full FUNK reply built from
    // function and answer.
    const RQZTcpProzess r = d.tcp_process("FUNK" + QString(F) + name + F + args + F);
    EXPECT_TRUE(r.AntwortSenden());
    return QZTcp_FunkAntwort(r.Funktion, r.Funktion_Antwort);
  };
  EXPECT_EQ(rufe("SET_SETTINGS", "QZ_SESSION_TIMEOUT" + QString(I) + "42" + I),
            "FUNK" + QString(F) + "SET_SETTINGS" + F + "OK" + F);
  EXPECT_EQ(timeout, 42);
  EXPECT_EQ(rufe("SET_SETTINGS", "DB_SYSTEM" + QString(I) + "K1" + I + "wert" + I),
            "FUNK" + QString(F) + "SET_SETTINGS" + F + "OK" + F);
  EXPECT_EQ(rufe("GET_SETTINGS", "DB_SYSTEM" + QString(I) + "K1" + I),
            "FUNK" + QString(F) + "GET_SETTINGS" + F + "wert" + F);
  EXPECT_EQ(rufe("GET_SETTINGS", "Foo" + QString(I)),
            "FUNK" + QString(F) + "GET_SETTINGS" + F + "!FEHLER!" + I + "Einstellung 'Foo' unbekannt." + F);
  // A missing item: the dispatcher answers "!FEHLER!".
  EXPECT_EQ(rufe("SET_SETTINGS", "QZ_SESSION_TIMEOUT" + QString(I)),
            "FUNK" + QString(F) + "SET_SETTINGS" + F + "!FEHLER!" + F);
  // An empty argument block does not throw; it is answered as an unknown name ''.
  EXPECT_EQ(rufe("SET_SETTINGS", QString()), "FUNK" + QString(F) + "SET_SETTINGS" + F + "!FEHLER!" + I +
                                                 "Einstellung '' unbekannt." + F);

  // Crash reports carry the distribution program.
  EXPECT_EQ(rufe("SET_SETTINGS", "SERVER_VERTPRG" + QString(I) + "VP-9" + I),
            "FUNK" + QString(F) + "SET_SETTINGS" + F + "OK" + F);
  // Writes a crash report and returns its path; the report must name the distribution program set
  // just before.
  const QString bericht = QZAbsturzProtokoll("appcrash", "Test", "Titel", "Text");
  QFile f(bericht);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << bericht.toStdString();
  // Two bytes are skipped for the byte-order mark, and the byte count is halved to get UTF-16
  // units.
  const QByteArray b = f.readAll().mid(2);  // UTF-16 LE after the byte-order mark
  EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2)
                  .contains("Server-User/-Verteileraktion: VP-9"));

  befehle_.reset();
  // Destroying the commands unregisters both names; the dispatcher then answers
  // "!FEHLER_NO_RESULT!".
  EXPECT_FALSE(d.Registriert("SET_SETTINGS"));
  EXPECT_FALSE(d.Registriert("GET_SETTINGS"));
  EXPECT_EQ(rufe("GET_SETTINGS", "FirebaseToken" + QString(I)),
            "FUNK" + QString(F) + "GET_SETTINGS" + F + "!FEHLER_NO_RESULT!" + F);
}

}  // namespace
