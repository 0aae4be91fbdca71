// The file controller's maintenance: start-up cleanup, uninstall, cleanup,
// the updater, and the server's orders with the update's signature check.
// "Another instance" is the lock_holder child holding the instance lock.
#include "file_test_fixture.h"

#include "base/texts.h"
#include "services/file_lock.h"
#include "services/update_signatur.h"
#include "services/wartung.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace {

// An Ed25519 key pair made for the test: signs files, gives the public key
// in the installation's form.
class Schluessel {
 public:
  // EVP_PKEY_Q_keygen with "ED25519" makes a fresh key pair for each object, so two instances
  // never share a key; the destructor frees it.
  Schluessel() { key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); }
  ~Schluessel() { EVP_PKEY_free(key_); }
  // Gives the 32-byte raw public key in Base64, the form the test writes as UpdateKey into
  // vindra.ini.
  QString Oeffentlich() const {
    unsigned char roh[32];
    size_t n = sizeof roh;
    EVP_PKEY_get_raw_public_key(key_, roh, &n);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(roh), int(n)).toBase64());
  }
  // Ed25519 signs the whole message in one pass with no separate digest, which is why the digest
  // type is null; the result is 64 bytes, the size of the buffer.
  QByteArray Signiere(const QByteArray& daten) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    QByteArray sig(64, '\0');
    size_t n = 64;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                   reinterpret_cast<const unsigned char*>(daten.constData()), size_t(daten.size()));
    EVP_MD_CTX_free(ctx);
    return sig;
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

// Redirects XDG_CONFIG_HOME to a folder under root_, so autostart entries land in the test folder.
// It records each maintenance callback: session ends with their title and text, started programs
// with their arguments, messages, the window title and service switch-offs. The program file
// prog/vindra, with content "ALT", is the file that updates replace.
class WartungTest : public FileCtrlTest {
 protected:
  void SetUp() override {
    FileCtrlTest::SetUp();
    config_ = root_ + "config";
    alt_config_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_));
    QZMain_Callbacks::SetBeendeSession([this](const QString& t, const QString& x, bool) {
      ++enden_;
      ende_titel_ = t;
      ende_text_ = x;
    });
    RQZWartungRueckrufe r;
    r.Starten = [this](const QString& p, const QStringList& a) {
      // Each start is recorded as the path, plus a space and the space-joined arguments if there
      // are any; returning "OK" reports success to the caller.
      gestartet_ << p + (a.isEmpty() ? QString() : " " + a.join(u' '));
      return QStringLiteral("OK");
    };
    r.Meldung = [this](const QString& t) { meldungen_ << t; };
    r.Titel = [this](const QString& t) { titel_ = t; };
    r.DienstAus = [this] { ++dienst_aus_; };
    QZWartung_SetRueckrufe(r);
    programm_ = root_ + "prog/vindra";
    DateiSchreiben(programm_, "ALT");
  }
  void TearDown() override {
    // Closing a child's standard input ends its read loop, so the child exits and drops its lock
    // before the folders are removed.
    for (auto& p : kinder_) {
      p->closeWriteChannel();
      p->waitForFinished(5000);
    }
    QZWartung_SetRueckrufe({});
    // A null value means the variable was unset at SetUp, so it is removed rather than set to
    // empty.
    if (alt_config_.isNull())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", alt_config_);
    FileCtrlTest::TearDown();
  }

  // Starts the file controller as the program `datei` with `argumente`.
  void StartenAls(const QString& datei, const QStringList& argumente = {}) {
    // argumente_gesetzt marks the argument list as given, also when it is empty.
    CFileCtrl_Optionen o;
    o.home_kandidaten = {home_};
    o.programm_datei = datei;
    o.argumente = argumente;
    o.argumente_gesetzt = true;
    Starten(o);
  }

  // Another instance: holds the instance lock shared until the test ends.
  void AndereInstanz() {
    auto p = std::make_unique<QProcess>();
    // The child gets home, the instance lock name and the shared mode as text, and prints "1" once
    // it holds the lock. Waiting for that line keeps the test from running ahead of the hold.
    p->start(QStringLiteral(VINDRA_LOCK_HOLDER), {home_, kQZLock_Instanz, QString::number(kQZLock_Geteilt)});
    ASSERT_TRUE(p->waitForReadyRead(10000));
    ASSERT_EQ(p->readLine().trimmed(), QByteArray("1"));
    kinder_.push_back(std::move(p));
  }

  QString HomeInhalt(const QString& unter = QString()) const {
    // Lists names, hidden ones included, sorted and joined with commas, so a folder's whole
    // content compares as one string; an empty folder gives "".
    return QDir(home_ + unter).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name).join(u',');
  }

  // Backdates the modification time by tage days, since the cleanup goes by file age.
  void Altern(const QString& pfad, int tage) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-tage), QFileDevice::FileModificationTime));
  }

  QString config_;
  QByteArray alt_config_;
  QString programm_;
  int enden_ = 0;
  QString ende_titel_, ende_text_, titel_;
  QStringList gestartet_, meldungen_;
  int dienst_aus_ = 0;
  std::vector<std::unique_ptr<QProcess>> kinder_;
};

// Reads the client log in home, where the controller records problems such as an incomplete
// cleanup.
QString ClientLog(const QString& home) { return QString::fromUtf8(DateiLesen(home + "errorlog/client.log")); }

TEST_F(WartungTest, StartupCleanupEmptiesTheWorkFoldersOnlyWhileNoOtherInstanceRuns) {
  Starten();
  ASSERT_TRUE(ctrl_->Bereit());
  // The first start creates the folders. The controller is then released so that each later
  // Starten runs the start-up cleanup again.
  ctrl_.reset();
  auto fuellen = [&] {
    DateiSchreiben(home_ + "tmp/t.txt", "x");
    DateiSchreiben(home_ + "Downloads/sub/d.txt", "x");
    DateiSchreiben(home_ + "Debug/jung.qzlog", "x");
    DateiSchreiben(home_ + "Debug/alt.qzlog", "x");
    // At five days old, this log counts as old next to the freshly written one.
    Altern(home_ + "Debug/alt.qzlog", 5);
    // A subfolder with a young file stays; one with only old files goes.
    DateiSchreiben(home_ + "Debug/mit_jung/jung.txt", "x");
    DateiSchreiben(home_ + "Debug/mit_jung/alt.txt", "x");
    Altern(home_ + "Debug/mit_jung/alt.txt", 9);
    DateiSchreiben(home_ + "Debug/nur_alt/alt.txt", "x");
    Altern(home_ + "Debug/nur_alt/alt.txt", 9);
  };
  fuellen();
  // While the child holds the instance lock, the cleanup is skipped and everything stays.
  AndereInstanz();
  Starten();
  ASSERT_TRUE(ctrl_->Bereit());
  EXPECT_EQ(HomeInhalt("tmp"), "t.txt");
  EXPECT_EQ(HomeInhalt("Downloads"), "sub");
  EXPECT_EQ(HomeInhalt("Debug"), "alt.qzlog,jung.qzlog,mit_jung,nur_alt");
  ctrl_.reset();  // the shutdown cleanup does not run either
  EXPECT_EQ(HomeInhalt("tmp"), "t.txt");

  // Closing the child's input releases its lock, so the next start does the cleanup.
  kinder_.front()->closeWriteChannel();
  kinder_.front()->waitForFinished(5000);
  Starten();
  ASSERT_TRUE(ctrl_->Bereit());
  EXPECT_EQ(HomeInhalt("tmp"), "");
  EXPECT_EQ(HomeInhalt("Downloads"), "");
  // alt.qzlog (5 days) and nur_alt (only a 9-day file) are gone; mit_jung stays because of its
  // young file but loses alt.txt.
  EXPECT_EQ(HomeInhalt("Debug"), "jung.qzlog,mit_jung");
  EXPECT_EQ(HomeInhalt("Debug/mit_jung"), "jung.txt");
  // Young files are no failure.
  EXPECT_FALSE(ClientLog(home_).contains("Bereinigung unvollständig")) << ClientLog(home_).toStdString();
  EXPECT_EQ(enden_, 0);
  SentinelUnberuehrt();
}

TEST_F(WartungTest, ResourcesAreWipedOncePerVersionUnlessAskedForEveryStart) {
  Starten();
  DateiSchreiben(home_ + "Resources/qzstyle_x.style", "x");
  DateiSchreiben(home_ + "BIN/b.bin", "x");
  // The first start left a version marker in Resources, so this second start wipes nothing.
  Starten();  // the marker of this version exists: nothing goes
  EXPECT_TRUE(QFile::exists(home_ + "Resources/qzstyle_x.style"));
  EXPECT_TRUE(QFile::exists(home_ + "BIN/b.bin"));
  const QString marker = HomeInhalt("Resources");
  EXPECT_TRUE(marker.contains(QRegularExpression("res_[0-9.]+\\.cleanup"))) << marker.toStdString();

  // With a file of this name in Resources, the wipe runs on this start despite the version marker,
  // and a new marker is written.
  DateiSchreiben(home_ + "Resources/IP_32_318D54FCCD692B0EE57B498BC2C7AB77", "");
  Starten();
  EXPECT_FALSE(QFile::exists(home_ + "Resources/qzstyle_x.style"));
  EXPECT_FALSE(QFile::exists(home_ + "BIN/b.bin"));
  EXPECT_TRUE(HomeInhalt("Resources").startsWith("res_"));
}

TEST_F(WartungTest, UninstallByMarkerOrXCopyRemovesHomeAndOurAutostartEntryOnly) {
  struct Fall {
    const char* name;
    bool marker;
  };
  // Uninstall is triggered both by the marker file in home and by a program name with the x_
  // prefix.
  for (const Fall f : {Fall{"vindra", true}, Fall{"x_vindra", false}}) {
    SCOPED_TRACE(f.name);
    DateiSchreiben(home_ + "Daten/system.sqldb", "daten");
    if (f.marker) DateiSchreiben(home_ + kQZMarker_Deinstallation, "");
    // Our autostart entry is the one whose Exec line has -StartAsPushService; the other entry must
    // survive.
    DateiSchreiben(config_ + "/autostart/vindra-push.desktop",
                   "[Desktop Entry]\nExec=/opt/v/vindra -StartAsPushService\n");
    DateiSchreiben(config_ + "/autostart/anderes.desktop", "[Desktop Entry]\nExec=anderes\n");
    enden_ = 0;
    StartenAls(root_ + "prog/" + f.name);
    // Uninstall stops the controller before it becomes ready, deletes home entirely, ends the
    // session once and switches the service off once.
    EXPECT_TRUE(ctrl_->Gestoppt());
    EXPECT_FALSE(ctrl_->Bereit());
    EXPECT_FALSE(QFileInfo::exists(home_));
    EXPECT_EQ(enden_, 1);
    EXPECT_EQ(ende_titel_, "Deinstallation abgeschlossen");
    EXPECT_TRUE(ende_text_.startsWith("Die Daten zur Anwendung wurden vollständig gelöscht." + QString(QChar(kZeilenMarke))));
    EXPECT_EQ(titel_, "vindra (Deinstallation)");
    EXPECT_EQ(dienst_aus_, 1);
    dienst_aus_ = 0;
    EXPECT_EQ(QDir(config_ + "/autostart").entryList(QDir::Files), QStringList{"anderes.desktop"});
    SentinelUnberuehrt();
    // The program file lies outside home and stays.
    EXPECT_TRUE(QFile::exists(programm_));
  }
  // A foreign file of our name stays.
  DateiSchreiben(config_ + "/autostart/vindra-push.desktop", "[Desktop Entry]\nExec=fremd\n");
  DateiSchreiben(home_ + kQZMarker_Deinstallation, "");
  StartenAls(programm_);
  EXPECT_TRUE(QFile::exists(config_ + "/autostart/vindra-push.desktop"));
}

TEST_F(WartungTest, CleanupByMarkerOrRCopyEmptiesBinAndResourcesAndTheStartGoesOn) {
  // Cleanup is triggered both by the cleanup marker and by an r_ prefix on the program name.
  for (const QString& name : {QStringLiteral("vindra"), QStringLiteral("r_vindra")}) {
    SCOPED_TRACE(name.toStdString());
    Starten();
    DateiSchreiben(home_ + "Resources/sprache.lang", "x");
    DateiSchreiben(home_ + "BIN/b.bin", "x");
    DateiSchreiben(home_ + "Daten/system.sqldb", "daten");
    if (name == u"vindra") DateiSchreiben(home_ + kQZMarker_Bereinigung, "");
    meldungen_.clear();
    StartenAls(root_ + "prog/" + name);
    ASSERT_TRUE(ctrl_->Bereit());
    EXPECT_FALSE(QFile::exists(home_ + "Resources/sprache.lang"));
    EXPECT_FALSE(QFile::exists(home_ + "BIN/b.bin"));
    EXPECT_FALSE(QFile::exists(home_ + kQZMarker_Bereinigung));
    // Cleanup empties only Resources and BIN; the database in Daten stays, and the start goes on
    // to readiness without ending the session.
    EXPECT_EQ(DateiLesen(home_ + "Daten/system.sqldb"), "daten");
    EXPECT_EQ(meldungen_,
              QStringList{"Bereinigung abgeschlossen\r\nDie Daten zur Anwendung wurden vollständig bereinigt."});
    EXPECT_EQ(titel_, "vindra (Bereinigung)");
    EXPECT_EQ(enden_, 0);
  }
}

TEST_F(WartungTest, UpdaterReplacesTheNamedProgramInOneStepAndRestartsItUnlessAutomatic) {
  for (const QString& art : {QStringLiteral("UPDATE"), QStringLiteral("AUTOUPDATE")}) {
    SCOPED_TRACE(art.toStdString());
    Starten();
    DateiSchreiben(programm_, "ALT");
    const QString updater = home_ + kQZUpdater_Name;
    DateiSchreiben(updater, "NEU");
    gestartet_.clear();
    enden_ = 0;
    // The argument arrives in quotes as kind, colon and target path; the quotes are part of the
    // string.
    StartenAls(updater, {"\"" + art + ":" + programm_ + "\""});
    EXPECT_TRUE(ctrl_->Gestoppt());
    EXPECT_EQ(DateiLesen(programm_), "NEU");
    EXPECT_TRUE(QFileInfo(programm_).isExecutable());
    // Only vindra is left in prog afterwards, so no temporary copy remains.
    EXPECT_EQ(QDir(root_ + "prog").entryList(QDir::Files | QDir::Hidden), QStringList{"vindra"});  // no temporary copy
    // UPDATE restarts the replaced program; AUTOUPDATE starts nothing.
    EXPECT_EQ(gestartet_, art == u"UPDATE" ? QStringList{programm_} : QStringList{});
    EXPECT_EQ(enden_, 1);
    EXPECT_TRUE(ende_titel_.isEmpty());
    EXPECT_EQ(titel_, "vindra (Update)");
    // The next start of the program removes the updater and its signature.
    DateiSchreiben(updater + ".sig", "s");
    StartenAls(programm_);
    ASSERT_TRUE(ctrl_->Bereit());
    EXPECT_FALSE(QFile::exists(updater));
    EXPECT_FALSE(QFile::exists(updater + ".sig"));
  }
}

TEST_F(WartungTest, UpdaterWithABadArgumentEndsWithItsTextAndChangesNothing) {
  Starten();
  const QString updater = home_ + kQZUpdater_Name;
  DateiSchreiben(updater, "NEU");
  // Covers a bare name instead of a path, an empty path, an unknown kind, no argument, the updater
  // itself as target and a target that does not exist. The text quotes the path only where one was
  // read.
  const std::pair<QStringList, QString> faelle[] = {
      {{"UPDATE:vindra"}, "Ungültigen Updateparameter vindra erhalten!"},
      {{"UPDATE:"}, "Ungültigen Updateparameter  erhalten!"},
      {{"ANDERS:" + programm_}, "Ungültigen Updateparameter  erhalten!"},
      {{}, "Ungültigen Updateparameter  erhalten!"},
      {{"UPDATE:" + updater}, "Ungültigen Updateparameter " + updater + " erhalten!"},
      {{"UPDATE:" + root_ + "prog/fehlt"}, "Original-Anwendung " + root_ + "prog/fehlt nicht vorhanden???"},
  };
  for (const auto& [args, text] : faelle) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    StartenAls(updater, args);
    EXPECT_TRUE(ctrl_->Gestoppt());
    EXPECT_EQ(ende_titel_, "Automatisches Update fehlgeschlagen!");
    EXPECT_EQ(ende_text_, text);
  }
  // None of the cases touched the program or started anything.
  EXPECT_EQ(DateiLesen(programm_), "ALT");
  EXPECT_TRUE(gestartet_.isEmpty());
}

TEST_F(WartungTest, CleanupAndUninstallOrdersLeaveOneMarkerAndStartOneInstance) {
  StartenAls(programm_);
  ASSERT_TRUE(ctrl_->Bereit());
  for (const char* aktion : {"DEINSTALL", "BEREINIGEN"}) {
    gestartet_.clear();
    EXPECT_EQ(ctrl_->SET_DEINSTALL_BEREINIGEN(aktion), "OK");
    // Even when sent twice, each order starts the program once and leaves a single marker file,
    // which stays empty.
    EXPECT_EQ(ctrl_->SET_DEINSTALL_BEREINIGEN(aktion), "OK");
    EXPECT_EQ(gestartet_, QStringList{programm_});
  }
  EXPECT_TRUE(QFile::exists(home_ + kQZMarker_Deinstallation));
  EXPECT_TRUE(QFile::exists(home_ + kQZMarker_Bereinigung));
  EXPECT_EQ(DateiLesen(home_ + kQZMarker_Deinstallation), "");
  // An unknown action is answered with a text that names the function and the action.
  EXPECT_EQ(ctrl_->SET_DEINSTALL_BEREINIGEN("LOESCHEN"),
            "Funktion SET_DEINSTALL_BEREINIGEN: Aktion LOESCHEN unbekannt!");
  EXPECT_TRUE(WartungAnstehend());
}

// Nothing downloaded is started unless its signature is good for the
// installation's key, and never while another instance runs.
TEST_F(WartungTest, UpdateOrderStartsOnlyAValidlySignedUpdaterWhileNoOtherInstanceRuns) {
  StartenAls(programm_);
  ASSERT_TRUE(ctrl_->Bereit());
  const QString updater = home_ + kQZUpdater_Name;
  const QString sig = updater + ".sig";
  // A script that can only fail if it runs, padded with 4000 bytes so that the 1000-byte
  // truncation case cuts real content.
  const QByteArray neu = QByteArray("#!/bin/false\n") + QByteArray(4000, 'u');
  Schluessel richtig, falsch;
  auto schluessel_setzen = [&](const QString& wert) {
    // The key goes into vindra.ini in the program folder.
    DateiSchreiben(root_ + "prog/vindra.ini", ("[Installation]\nUpdateKey=" + wert + "\n").toUtf8());
  };
  struct Fall {
    const char* was;
    std::function<void()> vorbereiten;
    QString antwort_beginnt;
  };
  const QString abgelehnt = QStringLiteral("Update abgelehnt: ");
  // Cases run in order and build on each other: later cases reuse the key and files that earlier
  // ones left. For example, "Signatur kurz" keeps the updater written by the case before it.
  const Fall faelle[] = {
      {"kein Schluessel", [&] { QFile::remove(root_ + "prog/vindra.ini"); }, abgelehnt + "Für diese Installation ist kein"},
      {"Schluessel kaputt", [&] { schluessel_setzen("abc"); }, abgelehnt + "Der Update-Schlüssel"},
      {"Signatur fehlt",
       [&] {
         schluessel_setzen(richtig.Oeffentlich());
         DateiSchreiben(updater, neu);
         QFile::remove(sig);
       }, abgelehnt + "Die Signatur " + sig + " fehlt."},
      {"ein Byte gekippt",
       [&] {
         QByteArray t = neu;
         // Flipping the lowest bit of byte 100 keeps the size, while the signature still covers
         // the original, so only the content check can catch it.
         t[100] = char(t[100] ^ 1);
         DateiSchreiben(updater, t);
         DateiSchreiben(sig, richtig.Signiere(neu));
       },
       abgelehnt + "Die Signatur von " + updater + " ist ungültig."},
      {"andere Datei signiert", [&] { DateiSchreiben(updater, neu); DateiSchreiben(sig, richtig.Signiere("anders")); },
       abgelehnt + "Die Signatur von"},
      {"abgeschnitten", [&] { DateiSchreiben(updater, neu.left(1000)); DateiSchreiben(sig, richtig.Signiere(neu)); },
       abgelehnt + "Die Signatur von"},
      {"fremder Schluessel", [&] { DateiSchreiben(updater, neu); DateiSchreiben(sig, falsch.Signiere(neu)); },
       abgelehnt + "Die Signatur von"},
      {"Signatur kurz", [&] { DateiSchreiben(sig, richtig.Signiere(neu).left(63)); }, abgelehnt + "Die Signatur von"},
      {"Updater fehlt", [&] { QFile::remove(updater); DateiSchreiben(sig, richtig.Signiere(neu)); },
       abgelehnt + "Die Datei " + updater + " ist nicht vorhanden."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    f.vorbereiten();
    EXPECT_TRUE(ctrl_->SET_DEINSTALL_BEREINIGEN("UPDATE").startsWith(f.antwort_beginnt))
        << ctrl_->SET_DEINSTALL_BEREINIGEN("UPDATE").toStdString();
  }
  EXPECT_TRUE(gestartet_.isEmpty());
  EXPECT_EQ(DateiLesen(programm_), "ALT");

  DateiSchreiben(updater, neu);
  DateiSchreiben(sig, richtig.Signiere(neu));
  // A valid pair is in place now, yet the order is refused while another instance holds the
  // instance lock.
  AndereInstanz();
  EXPECT_TRUE(ctrl_->SET_DEINSTALL_BEREINIGEN("UPDATE").startsWith(abgelehnt + "Es laufen weitere"));
  EXPECT_TRUE(gestartet_.isEmpty());
  kinder_.front()->closeWriteChannel();
  kinder_.front()->waitForFinished(5000);

  // Once the child has gone, AUTOUPDATE starts the updater with kind, colon and program path as
  // its argument, and leaves it executable.
  EXPECT_EQ(ctrl_->SET_DEINSTALL_BEREINIGEN("AUTOUPDATE"), "OK");
  EXPECT_EQ(gestartet_, QStringList{updater + " AUTOUPDATE:" + programm_});
  EXPECT_TRUE(QFileInfo(updater).isExecutable());
  // Our own hold is back after the probe: another exclusive hold is refused.
  CQZFileLock fremd;
  EXPECT_FALSE(CheckFileLock(fremd, kQZLock_Instanz, kQZLock_Exklusiv, QString(), false));
}

}  // namespace
