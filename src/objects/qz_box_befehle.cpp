/*
 * Runs the box commands from a worker task. Each command builds its box on the main thread, waits
 * for the answer off the main thread, then frees the box on the main thread. Frage does this for
 * any box type, given a factory lambda. Freigeben still frees the box when the synchronous
 * hand-over does not run its body. QZBox_Registrieren links MELDUNG and EINGABE at the dispatcher
 * to these calls, and QZBox_Abmelden removes both again.
 */
#include "objects/qz_box_befehle.h"

#include "base/error.h"
#include "comm/dispatcher.h"
#include "objects/qz_auswahlbox.h"
#include "objects/qz_box.h"
#include "objects/qz_eingabebox.h"
#include "objects/qz_messagebox.h"
#include "runtime/task.h"
#include "toolkit/ui_context.h"

#include <QPointer>

namespace {

// Frees a box on the main thread; queued when the waiting hand-over was
// refused (the task was told to end).
template <typename B>
void Freigeben(const QString& origin, QPointer<B> box) {
  // lief records whether the synchronous call ran its body; while it stays false, the box has not
  // been freed yet.
  bool lief = false;
  QZTask_SyncToMain(origin, [&] {
    lief = true;
    if (box) {
      box->DeleteBox();
      delete box.data();
    }
  });
  if (!lief)
    QZTask_QueueToMain(origin, [box] {
      if (box) {
        box->DeleteBox();
        delete box.data();
      }
    });
}

template <typename B, typename Neu>
QString Frage(const QString& name, Neu neu) {
  // The box is created through a synchronous hand-over to the main thread, so calling this from
  // the main thread throws instead.
  if (IstMainThread()) throw EQZFehler(name + " darf nicht im Hauptthread ausgeführt werden!");
  QPointer<B> box;
  QZTask_SyncToMain(name + "|Erstellen", [&] { box = neu(); });
  // If no box came back, the caller gets "!RELEASE!" and nothing is waited on or freed.
  QString antwort = QStringLiteral("!RELEASE!");
  if (!box) return antwort;
  antwort = box->WarteAufBoxAntwort_Async();
  Freigeben<B>(name + "|Freigeben", box);
  return antwort;
}

int Zahl(const QString& s) {
  bool ok = false;
  const int n = s.trimmed().toInt(&ok);
  // Text that is not a number gives 0, e.g. " 2 " gives 2 and "x" gives 0.
  return ok ? n : 0;
}

}  // namespace

QString QZBox_Meldung(const QString& titel, const QString& text, const QString& optionen, int default_button,
                      const QString& bild) {
  return Frage<CQZMessageBox>(QStringLiteral("QZBox_Meldung"), [&] {
    return new CQZMessageBox(EU_Hauptfenster(), titel, text, optionen, default_button, bild);
  });
}

QString QZBox_Eingabe(const QString& titel, const QString& text, const QString& format, const QString& init_wert,
                      const QString& prompt) {
  return Frage<CQZEingabeBox>(QStringLiteral("QZBox_Eingabe"), [&] {
    return new CQZEingabeBox(EU_Hauptfenster(), titel, text, format, init_wert, prompt);
  });
}

QString QZBox_Auswahl(const QString& titel, const QString& liste, const QString& eintrag, const QString& such_vorg,
                      QWidget* snap) {
  QPointer<QWidget> snap_ctrl(snap);
  return Frage<CQZAuswahlBox>(QStringLiteral("QZBox_Auswahl"), [&] {
    return new CQZAuswahlBox(EU_Hauptfenster(), titel, liste, eintrag, such_vorg, snap_ctrl);
  });
}

void QZBox_Registrieren() {
  CQZDispatcher& d = CQZDispatcher::Instance();
  d.Registriere(QStringLiteral("MELDUNG"), [](const QStringList& a, IQZSendeVorgang*) {
    // Missing arguments come back from value() as empty strings, so a short list still makes a box
    // with an empty title or text and default button 0.
    return QZBox_Meldung(a.value(0), a.value(1), a.value(2), Zahl(a.value(3)), a.value(4));
  });
  d.Registriere(QStringLiteral("EINGABE"), [](const QStringList& a, IQZSendeVorgang*) {
    return QZBox_Eingabe(a.value(0), a.value(1), a.value(2), a.value(3), a.value(4));
  });
}

void QZBox_Abmelden() {
  CQZDispatcher& d = CQZDispatcher::Instance();
  d.Entferne(QStringLiteral("MELDUNG"));
  d.Entferne(QStringLiteral("EINGABE"));
}
