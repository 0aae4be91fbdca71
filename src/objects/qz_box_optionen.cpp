/*
 * Counts and looks up button slots, and turns a message box option string into RQZMeldungOptionen.
 * Parsing first strips the SYSTEM flag and a ",TIM=" timeout. It then fills slots from a named
 * button set or a CUSTOM list. Last, it moves the used slots so that a single button sits in the
 * centre and two buttons take the outer slots, with the default following its button.
 */
#include "objects/qz_box_optionen.h"

#include "base/text_utils.h"
#include "base/texts.h"
#include "diag/sprache.h"

int RQZMeldungOptionen::Anzahl() const {
  int n = 0;
  for (const RQZMeldungSlot& s : Slots) n += s.Kennung.isEmpty() ? 0 : 1;
  return n;
}

int RQZMeldungOptionen::SlotVon(const QString& kennung) const {
  for (int i = 0; i < 3; ++i)
    if (!Slots[i].Kennung.isEmpty() && Slots[i].Kennung == kennung) return i + 1;
  return 0;
}

RQZMeldungOptionen QZBox_MeldungOptionen(const QString& optionen, int default_button) {
  RQZMeldungOptionen r;
  QString opt = optionen;
  if (opt.contains(QLatin1String("SYSTEM,"))) {
    r.System = true;
    opt.remove(QStringLiteral("SYSTEM,"));
  }
  // Everything after ",TIM=" is the timeout, and the option string is cut before it:
  // "YESNO,TIM=30" gives Timeout 30 and the set "YESNO", while TIM=100000 is cut to 86400.
  const qsizetype tim = opt.indexOf(QLatin1String(",TIM="));
  if (tim >= 0) {
    bool ok = false;
    const qint64 t = opt.mid(tim + 5).trimmed().toLongLong(&ok);
    r.Timeout = !ok || t <= 0 ? 0 : static_cast<int>(std::min<qint64>(t, kQZBoxMaxTimeout));
    opt = opt.left(tim);
  }
  for (RQZMeldungSlot& s : r.Slots) s = {QString(), QString(QChar(kSprachtextButton))};
  auto setze = [&r](int slot, const char* kennung, const QString& text = QString(QChar(kSprachtextButton))) {
    r.Slots[slot - 1] = {QLatin1String(kennung), text};
  };
  if (opt.startsWith(QLatin1String("CUSTOM:"))) {
    // An item such as BTN2=Later puts code BTN2 with caption Later into slot 2; items of any other
    // form are ignored.
    const QStringList liste = ListeAufteilen(opt.mid(7));
    for (const QString& item : liste) {
      for (int i = 1; i <= 3; ++i) {
        const QString praefix = "BTN" + QString::number(i) + "=";
        if (item.startsWith(praefix))
          r.Slots[i - 1] = {"BTN" + QString::number(i), item.mid(praefix.size())};
      }
    }
  } else if (opt == QLatin1String("YESNO")) {
    setze(1, "YES");
    setze(2, "NO");
  } else if (opt == QLatin1String("YESNOCANCEL")) {
    setze(1, "YES");
    setze(2, "NO");
    setze(3, "CANCEL");
  } else if (opt == QLatin1String("CANCEL")) {
    setze(1, "OK");
    setze(2, "CANCEL");
  } else if (opt == QLatin1String("RETRYCANCEL")) {
    setze(1, "RETRY");
    setze(2, "CANCEL");
  } else if (opt == QLatin1String("ABORT")) {
    setze(1, "ABORT");
    // The ABORT button shows the language text of CANCEL rather than its own.
    r.Slots[0].CustomText = QZSprache_Text(QStringLiteral("CANCEL"));
    setze(2, "RETRY");
    setze(3, "IGNORE");
  }

  r.Default = default_button >= 0 && default_button <= 3 ? default_button : 0;
  const bool s1 = !r.Slots[0].Kennung.isEmpty();
  const bool s2 = !r.Slots[1].Kennung.isEmpty();
  const bool s3 = !r.Slots[2].Kennung.isEmpty();
  const RQZMeldungSlot leer{QString(), QString(QChar(kSprachtextButton))};
  // Two buttons take the outer slots: YESNO puts YES left and NO right, and a default of 2 moves
  // with NO to 3.
  if (s1 && s2 && !s3) {
    r.Slots[2] = r.Slots[1];
    r.Slots[1] = leer;
    if (r.Default == 2) r.Default = 3;
  } else if (!s1 && s2 && s3) {
    r.Slots[0] = r.Slots[1];
    r.Slots[1] = leer;
    if (r.Default == 2) r.Default = 1;
  } else if (s1 && !s2 && !s3) {
    r.Slots[1] = r.Slots[0];
    r.Slots[0] = leer;
    r.Default = 2;
  } else if (!s1 && !s2 && s3) {
    r.Slots[1] = r.Slots[2];
    r.Slots[2] = leer;
    r.Default = 2;
  } else if (!s1 && !s2 && !s3) {
    r.Slots[1] = {QStringLiteral("OK"), QString(QChar(kSprachtextButton))};
    r.Default = 2;
  }
  // A default that names an unused slot counts as none.
  if (r.Default != 0 && r.Slots[r.Default - 1].Kennung.isEmpty()) r.Default = 0;
  return r;
}
