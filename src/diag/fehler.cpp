// Error handling: caught exceptions, the user's error message with the
// session end, and crash reports.
#include "base/date_time.h"
#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/hooks_intern.h"
#include "diag/sprache.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

// __cxa_demangle returns a malloc'd buffer, freed through std::free; on failure (status not 0 or
// null) the mangled name itself is returned.
QString demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                            std::free);
  return QString::fromLatin1(status == 0 && d ? d.get() : name);
}

// The class is the dynamic type; an EQZFehler gives its Meldung() text, any other exception its
// what() read as UTF-8.
QZExceptionInner beschreiben(const std::exception& e) {
  if (const auto* f = dynamic_cast<const EQZFehler*>(&e)) return {demangle(typeid(e).name()), f->Meldung()};
  return {demangle(typeid(e).name()), QString::fromUtf8(e.what())};
}

// The chain of std::throw_with_nested, outermost first.
void innereSammeln(const std::exception& e, QList<QZExceptionInner>& innere) {
  // rethrow_if_nested throws only when e carries a nested exception, so the chain ends when
  // nothing is caught. Recursion stops at 20 entries; a nested exception not derived from
  // std::exception adds one "unknown" entry and ends the chain.
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    innere.append(beschreiben(inner));
    if (innere.size() < 20) innereSammeln(inner, innere);
  } catch (...) {
    innere.append({QStringLiteral("unknown"), QStringLiteral("Unbekannte Ausnahme")});
  }
}

QString zeilenumbrueche(QString text) {
  text.replace(QChar(kZeilenMarke), QStringLiteral("\r\n"));
  return text;
}

// Error texts may carry what a server sent: a report keeps the head of it
// (the file is UTF-16, two bytes per character).
constexpr qsizetype kMaxText = 128 * 1024;
// kMaxBericht caps the whole assembled report, kMaxNotiz the copy of the error text kept as a jump
// note.
constexpr qsizetype kMaxBericht = 256 * 1024;
constexpr qsizetype kMaxNotiz = 4000;

QString Gekuerzt(const QString& text, qsizetype max = kMaxText) {
  // Example: a 200,000-character text becomes its first 131,072 characters plus " ...(200000
  // Zeichen)".
  if (text.size() <= max) return text;
  return text.left(max) + " ...(" + QString::number(text.size()) + " Zeichen)";
}

// A crash-report kind becomes part of a file name.
bool artErlaubt(const QString& art) {
  // Only letters, digits, '_' and '-' pass, so no path separator or dot reaches the file name; an
  // empty kind is refused.
  for (QChar c : art)
    if (!(c.isLetterOrNumber() || c == u'_' || c == u'-')) return false;
  return !art.isEmpty();
}

}  // namespace

QZExceptionInfo QZException_Aktuell() {
  try {
    // The bare rethrow lets the catch clauses see the exception being handled; with none active,
    // throw; calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    const QZExceptionInner aussen = beschreiben(e);
    QZExceptionInfo info{aussen.klasse, aussen.meldung};
    innereSammeln(e, info.innere);
    return info;
  } catch (...) {
    // A non-standard exception has no message, so only its type is read from the C++ ABI runtime.
    const std::type_info* t = abi::__cxa_current_exception_type();
    return {t ? demangle(t->name()) : QStringLiteral("unknown"), QStringLiteral("Unbekannte Ausnahme")};
  }
}

void QZLogException(const QString& kategorie, const QString& routine, const QZExceptionInfo& e,
                    bool show) {
  // ProgrammEndet is also true while no ending test is registered, so nothing is logged before the
  // main form sets it.
  if (QZDiagIntern::ProgrammEndet()) return;
  QZJumpMark mark(QStringLiteral("QZLogException"));
  // The exception's own category decides whether the line is written, but it appears under
  // "EXCEPTION" and is echoed to the screen.
  QZDiagIntern::LogGeprueft(kategorie, QStringLiteral("EXCEPTION"), routine,
                            kategorie + " | " + e.klasse + " | " + e.meldung, true);
  if (!show) return;
  // With one nested exception: "Exception (Class: A): m" + mark + mark + "InnerException 1 (Class:
  // B): n" + mark.
  QString text = "Exception (Class: " + e.klasse + "): " + e.meldung + QChar(kZeilenMarke);
  int n = 0;
  for (const QZExceptionInner& inner : e.innere)
    text += QString(QChar(kZeilenMarke)) + "InnerException " + QString::number(++n) + " (Class: " + inner.klasse +
            "): " + inner.meldung + QChar(kZeilenMarke);
  QZFehlerbehandlung(routine, QString(), text);
}

void QZFehlerbehandlung(const QString& routine, const QString& titel_in, const QString& text_in) {
  if (QZDiagIntern::ProgrammEndet()) return;
  QZJumpMark mark(QStringLiteral("QZFehlerbehandlung"));
  QZJump_Info(QStringLiteral("fehler_text=") + QStringView(text_in).left(kMaxNotiz).toString());

  QString titel = titel_in;
  if (titel.isEmpty()) titel = QStringLiteral("Systemfehler");
  if (routine == QLatin1String("TMain.AppException")) titel = QStringLiteral("Unerwarteter Systemfehler");
  if (routine == QLatin1String("*QT*TMain.Main_Activate|DelayedStart"))
    titel = QStringLiteral("Fehler bei der App-Initialisierung");

  // The user sees no secret either.
  const QString technisch = QZDebug_Schwaerzen(Gekuerzt(text_in));
  // The report gets the text cut to kMaxText, secrets masked and line marks turned into CRLF; its
  // result is not checked.
  QString text = zeilenumbrueche(technisch);
  QZAbsturzProtokoll(QStringLiteral("appcrash"), routine, titel, text);

  const QZDiag_SessionEnd end = QZDiagIntern::SessionEnd();
  // Without a session-end hook only the crash report is written.
  if (!end) return;
  titel += " (@" + routine + ")";
  // An empty test-environment text replaces the technical title and text by the translated
  // ERROR_SYSTEM and ERROR_MSG, dropping the "(@routine)" suffix too.
  if (QZDiagIntern::TestUmgebung().isEmpty()) {
    titel = QZSprache_Text(QStringLiteral("ERROR_SYSTEM"));
    text = QZSprache_Text(QStringLiteral("ERROR_MSG")) + QChar(kZeilenMarke);
  }
  const bool critical = routine == QLatin1String("*QT*TMain.Main_Activate|DelayedStart") ||
                        routine == QLatin1String("CFileCtrl.Create") ||
                        routine == QLatin1String("TMain.AppException");
  // ERROR_MSG_CRIT receives the routine and the masked technical text, which still carries line
  // marks rather than CRLF.
  if (critical)
    text += QChar(kZeilenMarke) + QZSprache_Text(QStringLiteral("ERROR_MSG_CRIT"), {routine, technisch});
  end(titel, text, critical);
}

QString QZAbsturzProtokoll(const QString& art_in, const QString& routine, const QString& titel,
                           const QString& text) {
  try {
    // An empty or refused kind becomes "appdump" and so goes to the Debug folder.
    const QString art = art_in.isEmpty() || !artErlaubt(art_in) ? QStringLiteral("appdump") : art_in;
    QString ordner = art == QLatin1String("appcrash") ? QZDiagIntern::ErrorDir() : QZDiag_DebugDir();
    // Folder order: errorlog for appcrash, the Debug folder for any other kind, then the program
    // folder when that one is unknown.
    if (ordner.isEmpty()) ordner = QZDiagIntern::ProgramDir();
    if (ordner.isEmpty()) {
      QZDebug_Log(QStringLiteral("EXCEPTION"), QStringLiteral("QZAbsturzProtokoll"),
                  QStringLiteral("Kein Pfad für Absturz-/Dump-Protokoll definiert!"));
      return QString();
    }
    const RQZAbsturzInfo info = QZDiagIntern::AbsturzInfo();
    const QString nl = QStringLiteral("\r\n");
    QString inhalt = "----- " + titel + " -----" + nl + "Server-User/-Verteileraktion: " + info.Verteiler +
                     nl + "Aufruf/Funktion: " + routine + nl + "Fehler:" + nl + zeilenumbrueche(Gekuerzt(text));
    inhalt += nl + nl + "----- Device-Infos -----" + nl + "Software: " + "vindra_app" + nl + "OS: " + info.OS +
              nl + "Client-Version: " + info.ClientVersion + nl + "UserLoggedIn: " + info.UserLoggedIn + nl +
              "DeviceID: " + info.DeviceID + nl + "SessionID: " + info.SessionID + nl + "NID: " + info.NID +
              nl + "Who: " + info.Who + nl + "Testumg.: " + QZDiagIntern::TestUmgebung();
    inhalt += nl + nl + "----- Object-Controller -----" + nl + "Verteilerprogramm: " + info.Verteiler + nl +
              "Aktives Fenster/Programm(?): " + info.FensterAktiv + nl +
              "Zuvor aktives Fenster: " + info.FensterZuvor;
    inhalt += nl + nl + "----- Programmstack / Threads -----" + nl + QZJump_DumpAll();
    // The whole report is cut to kMaxBericht characters before secrets are masked.
    inhalt = QZDebug_Schwaerzen(Gekuerzt(inhalt, kMaxBericht));

    QFile datei(QDir(ordner).filePath(art + "_" + Zeitstempel() + ".txt"));
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    // UTF-16 little-endian with byte-order mark FF FE: 1,000 characters give 2 + 2,000 = 2,002
    // bytes, stored little-endian whatever the host order.
    QByteArray bytes("\xFF\xFE", 2);
    const qsizetype start = bytes.size();
    bytes.resize(start + inhalt.size() * 2);
    qToLittleEndian<char16_t>(inhalt.utf16(), inhalt.size(), bytes.data() + start);
    // A short write returns empty, as does a file that cannot be opened.
    if (datei.write(bytes) != bytes.size()) return QString();
    datei.close();
    return datei.fileName();
  } catch (...) {
    return QString();  // a crash report never raises
  }
}
