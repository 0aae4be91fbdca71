#pragma once
// Dates, times and durations in the forms the server and the screen use:
// server dates "yyyymmdd", display dates "dd.mm.yyyy", times "hh:mm".
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Time stamp for file names and logs: the selected parts date "20240131",
// time "0905" and seconds with milliseconds "07123", joined by "_"
// ("20240131_0905_07123"). An invalid date-time means now.
QString Zeitstempel(const QDateTime& zeit = QDateTime(), bool datum = true, bool uhrzeit = true,
                    bool sekunden = true);

// Checks a server date "yyyymmdd": empty when valid, else
// "Datum ist formal ungültig." or "Datum existiert nicht.".
QString Datum_Pruefen(const QString& datum);
// "yyyymmdd" -> "dd.mm.yyyy"; "99999999" is 31.12.2099; invalid "00.00.0000".
QString Datum_Anzeige(const QString& datum);
// "dd.mm.yyyy" -> "yyyymmdd"; anything invalid "00000000".
QString Datum_Server(const QString& datum);
// "yyyymmdd" at midnight; no date ("00000000" or another length) is now.
// Raises EQZFehler for a date that cannot exist or is not made of digits.
QDateTime Datum_Lesen(const QString& datum);
// Today at "hhmm" or "hh:mm"; out-of-range or malformed texts give today
// 00:00. Raises EQZFehler when the hours or minutes are not digits.
QDateTime Uhrzeit_Lesen(const QString& uhrzeit);

// Decimal hours (dot form) -> "hh:mm"; outside 0 <= h < 24 "00:00".
QString Stunden_Anzeige(const QString& stunden);
// "hh:mm" -> decimal hours in dot form ("12:30" -> "12.5"); else "0".
QString Stunden_Server(const QString& zeit);
// "hh:mm" -> minutes ("01:30" -> "90"); else "0".
QString Minuten_Server(const QString& zeit);
// Minutes -> "hh:mm"; a day or more is "23:59".
QString Minuten_Anzeige(const QString& minuten);

// Duration: full "01h01m40s", compact for short displays ">1h", ">5m",
// "2m05s". Negative durations give an empty text.
QString Dauer_Text(qint64 sekunden, bool kompakt);
