#pragma once
// Menu data: entries of key + U+009C + text, each followed by U+009B; a text
// may begin with a picture name in braces.
#include <QList>
#include <QString>
#include <QStringList>

struct RQZMenueEintrag {
  QString Schluessel;
  QString Text;  // without the picture prefix
  QString Bild;  // picture name from "{...}", empty without
};

// Reads what is readable. An entry without a key separator, with an empty
// key, or an unterminated last entry is left out and described in
// `unlesbar` (when given). Never fails.
QList<RQZMenueEintrag> QZMainMenue_DatenLesen(const QString& daten, QStringList* unlesbar = nullptr);

// One entry in the data form.
QString QZMainMenue_Eintrag(const QString& schluessel, const QString& text);
