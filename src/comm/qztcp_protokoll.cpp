/*
 * Builds and parses QZ-TCP frames with one object. DatensatzErstellen compresses the data, then
 * encrypts them, then writes the header; Aufloesen checks the header and undoes the transforms in
 * reverse order. The kind letter records which transforms were used. Parsing resets Verschluesseln
 * and Komprimieren and then sets them from that letter, so the object's next frame uses the same
 * codec. Data are encrypted under the object's own frame password.
 */
#include "comm/qztcp_protokoll.h"

#include "base/numbers.h"
#include "comm/compression.h"
#include "comm/crypt.h"
#include "diag/debug.h"
#include "services/installation.h"

#include <utility>

namespace {

const QString kKennung = QStringLiteral("#QZ");
const QString kTrailer = QStringLiteral("*QZ#");

// Digits only (an optional sign first); anything else is no number.
bool ZahlFeld(QStringView feld, qint64& wert) {
  if (feld.isEmpty()) return false;
  qsizetype i = 0;
  bool negativ = false;
  if (feld[0] == u'+' || feld[0] == u'-') {
    negativ = feld[0] == u'-';
    i = 1;
  }
  if (i == feld.size()) return false;
  qint64 w = 0;
  for (; i < feld.size(); ++i) {
    const char16_t c = feld[i].unicode();
    if (c < u'0' || c > u'9') return false;
    // The check comes before multiplying, so w * 10 + 9 stays well inside qint64.
    if (w > 100000000000000LL) return false;  // far beyond any length field
    w = w * 10 + (c - u'0');
  }
  wert = negativ ? -w : w;
  return true;
}

QString Apostroph(qint64 zahl) { return "'" + QString::number(zahl) + "'"; }

}  // namespace

QZTcpProt_Datensatz::QZTcpProt_Datensatz()
    : QZTcpProt_Datensatz(CQZInstallation::Instance().FramePassword()) {}

QZTcpProt_Datensatz::QZTcpProt_Datensatz(QString frame_passwort)
    : passwort_(std::move(frame_passwort)) {}

void QZTcpProt_Datensatz::Init() {
  FrameLaengeStellen = 6;
  BefehlLaengeStellen = 2;
  KomprimierenAb = 1024;
  Verschluesseln = true;
  Komprimieren = false;
}

QString QZTcpProt_Datensatz::DatensatzErstellen(const QString& in_befehl, const QString& in_daten) {
  Befehl = in_befehl;
  Daten = in_daten;
  return DatensatzErstellen();
}

QString QZTcpProt_Datensatz::DatensatzErstellen() {
  Fehler.clear();
  if (Befehl.isEmpty()) {
    Fehler = QStringLiteral("Kein Befehl angegeben!");
    return {};
  }
  QChar art = u'T';
  QString daten = Daten;
  // Compression is used when forced, or when the data are strictly longer than KomprimierenAb:
  // with 1024, 1024 characters stay plain and 1025 are compressed. Empty data are never
  // transformed and the frame stays "T".
  if (!daten.isEmpty() && (Komprimieren || daten.size() > KomprimierenAb)) {
    try {
      daten = KomprimiereText(daten);
      art = u'K';
    } catch (...) {
      const QZExceptionInfo e = QZException_Aktuell();
      Fehler = "Fehler beim Komprimieren der Daten(" + e.klasse + "): " + e.meldung;
      return {};
    }
  }
  if (Verschluesseln && !daten.isEmpty()) {
    // The letter order matters: "W" means compressed, then encrypted, and Aufloesen decrypts
    // before it decompresses.
    art = art == u'K' ? u'W' : u'V';
    try {
      daten = QZAES_Verschluesseln(daten, passwort_);
    } catch (...) {
      Fehler = QStringLiteral("Fehler beim Verschlüsseln der Daten");
      return {};
    }
  }
  // The 4 covers "#QZ" and the kind letter. Example: command "PING" without data gives 4 + 6 + 2 +
  // 4 = 16, that is "#QZT00001604PING".
  const qint64 laenge = 4 + FrameLaengeStellen + BefehlLaengeStellen + Befehl.size() + daten.size();
  const QString zero = QStringLiteral("0");
  Datensatz = kKennung + art + Zahl_Auffuellen(laenge, FrameLaengeStellen, zero) +
              Zahl_Auffuellen(Befehl.size(), BefehlLaengeStellen, zero) + Befehl + daten;
  return Datensatz;
}

int QZTcpProt_Datensatz::DatensatzAufloesen(const QString& in_datensatz, bool nur_befehl) {
  Datensatz = in_datensatz;
  return Aufloesen(nur_befehl);
}

int QZTcpProt_Datensatz::DatensatzAufloesen() { return Aufloesen(false); }

int QZTcpProt_Datensatz::Aufloesen(bool nur_befehl) {
  // Each failure appends its reason to this message; only success clears it.
  Fehler = QStringLiteral("Unzulässiges QZ-TCP-Protokoll");
  Befehl.clear();
  Daten.clear();
  // The flags describe only the frame just read; with nur_befehl they stay false even for a "V" or
  // "W" frame.
  Verschluesseln = false;
  Komprimieren = false;

  const QString& text = Datensatz;
  const qsizetype kopf = 4 + FrameLaengeStellen + BefehlLaengeStellen;
  if (!text.startsWith(kKennung)) {
    Fehler += QStringLiteral(":Kennung fehlerhaft");
    return 0;
  }
  if (text.size() < kopf) {
    Fehler += QStringLiteral(":Framelänge ungültig");
    return 0;
  }
  const QChar art = text[3];
  qint64 laenge = 0;
  // An unreadable length field counts as 0.
  if (!ZahlFeld(QStringView(text).mid(4, FrameLaengeStellen), laenge)) laenge = 0;
  bool trailer = false;
  if (art == u'T' && laenge == 0) {
    // The frame then ends after its first trailer. Without a trailer, indexOf gives -1, the length
    // becomes 3, and the test against kopf rejects the frame.
    laenge = text.indexOf(kTrailer) + 1 + 3;
    trailer = true;
  }
  const QString laengen_fehler = ":Angabe Framelänge " + Apostroph(laenge) + " ungültig";
  if (laenge < kopf) {
    Fehler += laengen_fehler;
    return 0;
  }
  if (text.size() != laenge) {
    // Text beyond the frame is accepted only when another frame begins right there.
    if (laenge > text.size() || QStringView(text).mid(laenge, 3) != kKennung) {
      Fehler += laengen_fehler;
      return 0;
    }
  }
  qint64 n = -1;
  if (!ZahlFeld(QStringView(text).mid(4 + FrameLaengeStellen, BefehlLaengeStellen), n)) n = -1;
  // The command must also lie inside the frame (before the trailer).
  const qint64 ende = trailer ? laenge - kTrailer.size() : laenge;
  // A missing or zero command length, or a command that reaches past the data end, rejects the
  // frame.
  if (n <= 0 || kopf + n > ende) {
    Fehler += ":Angabe Befehlslänge " + Apostroph(n) + " ungültig";
    return 0;
  }
  Befehl = text.mid(kopf, n);
  if (!nur_befehl) {
    QString daten = text.mid(kopf + n, ende - kopf - n);
    if (art == u'V' || art == u'W') {
      Verschluesseln = true;
      if (!daten.isEmpty()) {
        try {
          daten = QZAES_Entschluesseln(daten, passwort_);
        } catch (...) {
          Fehler += QStringLiteral(":Fehler beim Entschlüsseln der Daten");
          return 0;
        }
      }
    }
    if (art == u'K' || art == u'W') {
      Komprimieren = true;
      if (!daten.isEmpty()) {
        try {
          daten = DekomprimiereText(daten);
        } catch (...) {
          Fehler += QStringLiteral(":Fehler beim Dekomprimieren der Daten");
          return 0;
        }
      }
    }
    Daten = daten;
  }
  Fehler.clear();
  return int(laenge);
}

QByteArray QZTcp_Bytes(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* o = out.data();
  // Characters above U+00FF become "?", so such text does not come back unchanged through
  // QZTcp_Text.
  for (QChar c : text) *o++ = c.unicode() <= 0xFF ? char(c.unicode()) : '?';
  return out;
}

QString QZTcp_Text(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
