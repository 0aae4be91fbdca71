#pragma once
// Error-tag answers of the file and folder operations: "OK" or tags that the
// language tables turn into sentences later ("<Error:kind#object>",
// "<Wert:name#value>", "<Info:name#value>", "<Error:TCode#message>"), lines
// separated by the line mark.
#include "base/texts.h"

#include <QString>

inline const QString kErgebnisOK = QStringLiteral("OK");
inline const QChar kLF = QChar(kZeilenMarke);

// "<Error:" + kind + "#" + object + ">"; without an object "<Error:" + kind + ">".
QString QZTag_Error(const QString& art, const QString& objekt = QString());
// "<Wert:" + name + "#" + value + ">"
QString QZTag_Wert(const QString& name, const QString& wert);
// "<Info:" + name + "#" + value + ">"
QString QZTag_Info(const QString& name, const QString& wert);
// "<Error:TCode#" + message + ">"
QString QZTag_TCode(const QString& meldung);
