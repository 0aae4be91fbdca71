// SET_SETTINGS "UPDATE" from the reference server over a real TLS session,
// through the settings commands to the real file controller: an updater
// whose signature does not hold is refused with the reason on the wire and
// nothing starts; a validly signed one is started with the program to
// replace.
#include "session_umgebung.h"

#include "commands/settings_befehle.h"
#include "services/file_ctrl.h"
#include "services/file_lock.h"

#include <openssl/evp.h>

namespace {

QByteArray Signiert(EVP_PKEY* key, const QByteArray& daten) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  QByteArray sig(64, '\0');
  size_t n = 64;
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                 reinterpret_cast<const unsigned char*>(daten.constData()), size_t(daten.size()));
  EVP_MD_CTX_free(ctx);
  return sig;
}

bool Schreiben(const QString& pfad, const QByteArray& inhalt, QIODevice::OpenMode art = QIODevice::WriteOnly) {
  QFile f(pfad);
  return f.open(art) && f.write(inhalt) == inhalt.size();
}

TEST(WartungUpdateE2E, TheServersUpdateOrderStartsOnlyAValidlySignedUpdater) {
  SessionUmgebung u;
  QTemporaryDir tmp;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                          EVP_PKEY_free);
  ASSERT_TRUE(key);
  unsigned char roh[32];
  size_t n = sizeof roh;
  EVP_PKEY_get_raw_public_key(key.get(), roh, &n);
  ASSERT_TRUE(Schreiben(QZWorkDirs::ProgramDir() + "/vindra.ini",
                        "UpdateKey=" + QByteArray(reinterpret_cast<char*>(roh), int(n)).toBase64() + "\n",
                        QIODevice::Append));

  const QString programm = tmp.filePath("vindra");
  ASSERT_TRUE(Schreiben(programm, "ALT"));
  CFileCtrl_Optionen o{{u.Home()}};
  o.programm_datei = programm;
  o.argumente_gesetzt = true;
  CFileCtrl ctrl(o);
  ASSERT_TRUE(ctrl.Bereit()) << ctrl.Fehler().toStdString();
  RQZSettingsZiele ziele;
  ziele.FileCtrl = [&] { return &ctrl; };
  ziele.DeinstallBereinigen = [&](const QString& aktion) { return ctrl.SET_DEINSTALL_BEREINIGEN(aktion); };
  CQZSettingsBefehle befehle(std::move(ziele));
  befehle.Registrieren();
  // SET_SETTINGS UPDATE whenever the client's event comes.
  const auto server = AufrufServer::Bei(
      u.Server(), [](vsrv::CExchange& ex, const std::vector<std::string>&) { return ex.Call("SET_SETTINGS", {"UPDATE"}); });

  // The "updater" records how it was started.
  const QString updater = QZDateiPfade().home + kQZUpdater_Name;
  const QString aufruf = tmp.filePath("aufruf");
  const QByteArray skript = ("#!/bin/sh\necho \"$@\" > '" + aufruf + "'\n").toUtf8();
  ASSERT_TRUE(Schreiben(updater, skript));
  ASSERT_TRUE(Schreiben(updater + ".sig", Signiert(key.get(), skript + "#")));

  ASSERT_TRUE(u.Starten());
  u.Client().PingTimer().Stop();
  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "update\x02")));
  EXPECT_EQ(server->Letzte().rfind("!FEHLER!\x03Update abgelehnt: Die Signatur von", 0), 0u) << server->Letzte();

  ASSERT_TRUE(Schreiben(updater + ".sig", Signiert(key.get(), skript)));
  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "update\x02")));
  EXPECT_EQ(server->Letzte(), "OK");
  EXPECT_TRUE(WaitUntil([&] { return QFile::exists(aufruf) && QFileInfo(aufruf).size() > 0; }, 10000));
  QFile f(aufruf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), ("UPDATE:" + programm + "\n").toUtf8());
  EXPECT_TRUE(u.Enden().empty());
  EXPECT_FALSE(server->fehler.load()) << server->Fehlertext();
}

}  // namespace
