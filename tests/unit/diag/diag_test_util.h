#pragma once
// Helpers for the diagnostics tests: files read back as written.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline QByteArray DateiBytes(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// UTF-16LE text after the byte-order mark; empty when the mark is missing.
inline QString Utf16leText(const QByteArray& bytes) {
  if (!bytes.startsWith(QByteArray("\xFF\xFE", 2)) || bytes.size() % 2 != 0) return QString();
  QString text(int((bytes.size() - 2) / 2), Qt::Uninitialized);
  qFromLittleEndian<char16_t>(bytes.constData() + 2, text.size(), text.data());
  return text;
}

inline QStringList DateienIn(const QString& ordner, const QString& muster) {
  return QDir(ordner).entryList({muster}, QDir::Files, QDir::Name);
}
