#pragma once
// Style sheets: key/value tables that give every control its default look
// per style group and interaction state.
//
// A sheet is UTF-8 text, one "key=value" per line. Keys ignore letter case;
// the first of two equal keys counts. "*STAND" names the sheet's edition;
// every other key is group "*" state "*" property ("Button*f.*Frame_FuellFarbe").
// The program holds the standard sheet "classic" (for the whole run) and the
// current sheet (the one last loaded by name). Main thread only.
#include <QByteArray>
#include <QList>
#include <QString>

struct RQZStyleEintrag {
  QString key;
  QString value;
};

// Reads sheet text (UTF-8, byte-order mark allowed; CR LF or LF). Lines
// without "=" carry no entry and are dropped.
QList<RQZStyleEintrag> QZStyle_Parsen(const QByteArray& text);
// Sheet text for saving: byte-order mark, lines sorted ("*STAND" first),
// CR LF after each.
QByteArray QZStyle_Text(const QList<RQZStyleEintrag>& eintraege);
// A "*STAND" value carrying "*UNKNOWN_ID*" or "*NEW_ID*" is not released.
bool QZStyle_Freigegeben(const QString& stand);

// The standard sheet's name ("classic").
QString QZStyle_StandardName();

// Loads a sheet by name ("STANDARD" = "classic") and makes it the current
// one: a released file "qzstyle_<name>.style" in the Resources folder wins
// over the built-in sheet of that name. Returns whether a table was read.
// Raises EQZFehler "Standard-Style 'classic' konnte nicht geladen werden!"
// when neither exists for the standard sheet.
bool QZStyle_Laden(const QString& name);

// The value of a full key: the current sheet first, then the standard sheet;
// empty when neither has it. Unless ohne_aufzeichnung, a missing key is added
// with an empty value to each sheet that lacked it; a sheet that gained keys
// is written back to the Resources folder once, when the event loop next
// runs (or by QZStyle_Speichern).
QString QZStyle_Wert(const QString& key, bool ohne_aufzeichnung = false);

// Writes every sheet with recorded keys now (nothing when none is pending or
// the Resources folder is unknown).
void QZStyle_Speichern();

// Name of the current sheet (empty before the first load).
QString QZStyle_AktuellerName();

// Releases both sheets (program end; tests).
void QZStyle_Freigeben();

// --- resolution for one control (the control methods of CQZCtrl_Base wrap these)

// The state in force for a group with focus and hover flags: sets zusatz to
// "fh", ".h", "f." or ".." and aktiv to whether a focus or hover variant is
// in force; zusatz becomes empty when the group is unstyled.
void QZStyle_Zustand(const QString& gruppe, bool fokus, bool hover, QString& zusatz, bool& aktiv);

// One property for a group in the state (zusatz, aktiv): the variant, then
// the normal state "..", then the default. Raises EQZFehler
// "Style-Eigenschaft nicht angegeben!!" for an empty property name.
QString QZStyle_Aufloesen(const QString& gruppe, const QString& zusatz, bool aktiv,
                          const QString& eigenschaft, const QString& standard, bool aufzeichnen);

// Yes/no value: any non-empty value other than "N" counts as yes.
inline bool QZStyle_IstJa(const QString& wert) { return !wert.isEmpty() && wert != QLatin1String("N"); }
