#pragma once
// One language table as read from a language file: the version line
// "*STAND=..." and lines "<id padded to 15>=<text>", kept in file order so
// that the table can be written back with recorded missing ids.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class CQZSprachTabelle {
 public:
  // Reads a language file (UTF-8, with or without byte-order mark; lines end
  // with CR LF, LF or CR). Never fails: lines without "=" have no name.
  static CQZSprachTabelle Lesen(const QByteArray& utf8, const QString& code);

  // The language code the table was loaded for.
  const QString& Code() const { return code_; }
  // The value of the first line with that name (names compare without
  // letter case); false when there is none.
  bool Wert(const QString& name, QString* wert) const;
  // Replaces the value of the named line, or adds the line (the version
  // line goes first, any other at the end).
  void WertSetzen(const QString& name, const QString& wert);
  // The "*STAND" value (empty when the file has none).
  QString Stand() const;
  // False when the version line marks the file as not released yet
  // ("*UNKNOWN_ID*" or "*NEW_ID*").
  bool Freigegeben() const;
  // The whole table as a language file (UTF-8, CR LF).
  QByteArray Text() const;
  int Anzahl() const { return int(zeilen_.size()); }

 private:
  QString code_;
  QStringList zeilen_;
  QHash<QString, int> namen_;  // upper-case name -> first line with it
};

// The line name of an id: padded with blanks to 15 characters.
QString QZSprache_IdName(const QString& id);
