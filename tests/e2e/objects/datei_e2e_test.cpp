// The demo's file window with the terminal in this process and the real demo
// application over TLS: the server's two files arrive whole in the download
// folder and are listed, a file the person picks in the real file dialog
// reaches the server byte for byte, the PDF goes to the desktop's opener,
// and the device information shows. With VINDRA_SCREENSHOT set the window is
// saved there (the README's picture).
#include "form_e2e.h"

#include "objects/obj_typen.h"
#include "services/file_opener.h"
#include "services/file_paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include <random>

namespace {

// The desktop is not asked in tests: what it would open is kept.
struct MerkOeffner : IQZDateiOeffner {
  bool Oeffnen(const QUrl& url) override {
    std::lock_guard<std::mutex> g(lock);
    urls << url;
    return true;
  }
  QList<QUrl> Urls() {
    std::lock_guard<std::mutex> g(lock);
    return urls;
  }
  std::mutex lock;
  QList<QUrl> urls;
};

QByteArray Lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DateiE2E : public FormE2E {
 protected:
  void SetUp() override {
    FormE2E::SetUp();
    QZDateiOeffner_Setzen(oeffner);
  }
  void TearDown() override {
    FormE2E::TearDown();
    QZDateiOeffner_Setzen(nullptr);
  }

  static QString Text(const char* name) {
    QWidget* w = Obj(QStringLiteral("DATEI_") + name);
    if (auto* t = qobject_cast<QZ_Text*>(w)) return t->TextProps()->Text();
    if (auto* t = qobject_cast<QZ_TextFeld*>(w)) return t->QZ_Text()->Text();
    return QString();
  }
  bool Ergebnis(const QString& anfang) {
    return WaitUntil([&] { return Text("ergebnis").startsWith(anfang); }, 60000);
  }
  static QFileDialog* Dialog() {
    QFileDialog* gefunden = nullptr;
    WaitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) gefunden = d;
      return gefunden != nullptr;
    });
    return gefunden;
  }

  std::shared_ptr<MerkOeffner> oeffner = std::make_shared<MerkOeffner>();
};

TEST_F(DateiE2E, DownloadsListedAPickedFileUploadedThePdfOpenedDeviceShown) {
  DemoStarten();
  FormZeigen(900, 860);
  ASSERT_TRUE(Aktiv("START"));
  QWidget* knopf = Obj("START_btn_datei");
  ASSERT_NE(knopf, nullptr);
  // The button lies below the fold.
  InSicht(knopf);
  Klicken(knopf);
  ASSERT_TRUE(Aktiv("DATEI")) << DemoLog();

  // The device lines come from this machine's list.
  const QString geraet = Text("geraet");
  EXPECT_TRUE(geraet.startsWith("System: Linux")) << geraet.toStdString();
  EXPECT_TRUE(geraet.contains(QString::fromUtf8("Geräte-ID: "))) << geraet.toStdString();
  EXPECT_TRUE(geraet.contains(QString::fromUtf8(" Einträge insgesamt"))) << geraet.toStdString();
  EXPECT_EQ(Text("ordner"), "Der Download-Ordner ist leer.");

  Klicken(Obj("DATEI_btn_laden"));
  ASSERT_TRUE(Ergebnis("Zwei Dateien liegen im Download-Ordner.")) << Text("ergebnis").toStdString() << DemoLog();
  const QString pdf = HoleUndBereinigePfad(vsrv::kDemoPdfZiel);
  const QString txt = HoleUndBereinigePfad(vsrv::kDemoTextZiel);
  EXPECT_EQ(Lesen(pdf).toStdString(), vsrv::DemoPdf());
  EXPECT_EQ(Lesen(txt).toStdString(), vsrv::DemoText());
  EXPECT_TRUE(QRegularExpression("^vindra-demo\\.pdf \\(\\d+ B\\)\\s+vindra-demo\\.txt \\(\\d+ B\\)$")
                  .match(Text("ordner"))
                  .hasMatch())
      << Text("ordner").toStdString();

  Klicken(Obj("DATEI_btn_oeffnen"));
  ASSERT_TRUE(Ergebnis(QString::fromUtf8("Die PDF-Datei ist zum Öffnen übergeben."))) << Text("ergebnis").toStdString();
  EXPECT_EQ(oeffner->Urls(), QList<QUrl>{QUrl::fromLocalFile(pdf)});

  // A file outside home, picked in the real dialog, goes up whole.
  QByteArray inhalt(200 * 1024, '\0');
  std::mt19937 zufall(17);
  for (char& c : inhalt) c = static_cast<char>(zufall());
  {
    QFile f(xdg.filePath("bericht.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
  }
  Klicken(Obj("DATEI_btn_hochladen"));
  QFileDialog* d = Dialog();
  ASSERT_NE(d, nullptr);
  d->setDirectory(xdg.path());
  d->findChild<QLineEdit*>("fileNameEdit")->setText("bericht.bin");
  static_cast<QDialog*>(d)->accept();  // as the dialog's own button does
  const QByteArray sha = QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex();
  ASSERT_TRUE(Ergebnis("Hochgeladen: bericht.bin (204800 Bytes, SHA-256 " + sha.left(16) + "...)"))
      << Text("ergebnis").toStdString();
  EXPECT_NE(DemoLog().find("upload bericht.bin 204800 bytes sha256 " + sha.toStdString()), std::string::npos)
      << DemoLog();

  Bildschirmfoto();

  Klicken(Obj("DATEI_btn_zurueck"));
  EXPECT_TRUE(Aktiv("START"));
}

}  // namespace
