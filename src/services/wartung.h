#pragma once
// Maintenance of the installation (update, uninstall, cleanup): what the
// file controller needs from above and from the system.
//
// The file controller runs the maintenance steps in its constructor; the
// layers above it register here, before it is created, how to switch the
// push service off, how to set the window caption and how to tell the
// person something that does not end the program. A missing hook is
// skipped (the push service's autostart entry is removed all the same).
#include <QString>
#include <QStringList>

#include <functional>

struct RQZWartungRueckrufe {
  std::function<void()> DienstAus;                      // push service off
  std::function<void(const QString& titel)> Titel;      // window caption
  std::function<void(const QString& text)> Meldung;     // plain message; the start goes on
  // Starts a program without waiting for it: "OK" or an error text. Empty:
  // the system's start (QProcess::startDetached, no shell).
  std::function<QString(const QString& programm, const QStringList& argumente)> Starten;
};
void QZWartung_SetRueckrufe(RQZWartungRueckrufe rueckrufe);
RQZWartungRueckrufe QZWartung_Rueckrufe();

// Starts a program through the hook or the system: "OK" or an error text.
QString QZWartung_Starten(const QString& programm, const QStringList& argumente = {});

// Replaces `ziel` by the bytes of `quelle` in one step: the copy is written
// beside the target, made executable, synced and renamed over it, so the
// target is either the old or the new program, never a part. "OK" or the
// error (the target is then unchanged).
QString QZWartung_ProgrammErsetzen(const QString& quelle, const QString& ziel);

// The push service's autostart entry ($XDG_CONFIG_HOME/autostart/
// vindra-push.desktop) when it is ours (it starts a program with
// "-StartAsPushService"); true when there was none or it is gone.
bool QZWartung_AutostartEntfernen();

// The linked OpenSSL is version 3 and its algorithms work: "OK" or the error.
QString QZWartung_OpenSSLPruefen();

// Deletes the files older than `tage` days in `ordner` and its subfolders,
// and the subfolders that are empty afterwards. Young files and the folders
// holding them stay without an error; real failures come back as text
// (empty: none). Links are deleted, never followed.
QString QZWartung_AlteDateienLoeschen(const QString& ordner, int tage);
