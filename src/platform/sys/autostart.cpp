/*
 * Creates, reads and removes the XDG autostart entry that starts the program with the push-service
 * switch. Writing stacks two escapings: ExecArgument quotes the program for the Exec key,
 * WertEscapen then escapes the whole line as a string value, and QSaveFile replaces the file in
 * one piece. Reading undoes them in reverse order: QZAutostart_Exec removes the value escapes with
 * WertLesen, then QZAutostart_ExecAufteilen removes the quoting and splits the line.
 */
#include "platform/sys/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kSchalter = QStringLiteral("-StartAsPushService");

QString ConfigHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  // XDG base directories ignore a relative value.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.config");
}

// One argument in the quoting of the Exec key.
QString ExecArgument(const QString& arg) {
  static const QString kBesonders = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // Empty arguments, and any holding a kBesonders character, are quoted; % is doubled in both
  // cases. Example: /opt/my app/run → "/opt/my app/run".
  bool quoten = arg.isEmpty();
  for (QChar c : arg) quoten = quoten || kBesonders.contains(c);
  QString a = arg;
  a.replace(u'%', QStringLiteral("%%"));
  if (!quoten) return a;
  QString q;
  for (QChar c : a) {
    // Inside quotes only these four characters get a backslash; QZAutostart_ExecAufteilen drops
    // the backslash and keeps the next character.
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') q += u'\\';
    q += c;
  }
  return u'"' + q + u'"';
}

// The escapes of a desktop entry's string values.
QString WertEscapen(const QString& wert) {
  QString w;
  for (QChar c : wert) {
    // Each escape written here is one that WertLesen reverses, so reading the file back returns
    // the same Exec line.
    if (c == u'\\') w += QStringLiteral("\\\\");
    else if (c == u'\n') w += QStringLiteral("\\n");
    else if (c == u'\t') w += QStringLiteral("\\t");
    else if (c == u'\r') w += QStringLiteral("\\r");
    else w += c;
  }
  return w;
}

QString WertLesen(const QString& roh) {
  QString w;
  for (qsizetype i = 0; i < roh.size(); ++i) {
    // A backslash before an unknown character, or at the very end, is kept as written.
    if (roh[i] == u'\\' && i + 1 < roh.size()) {
      const QChar n = roh[++i];
      if (n == u's') w += u' ';
      else if (n == u'n') w += u'\n';
      else if (n == u't') w += u'\t';
      else if (n == u'r') w += u'\r';
      else if (n == u'\\') w += u'\\';
      else w += QString(u'\\') + n;
    } else {
      w += roh[i];
    }
  }
  return w;
}

}  // namespace

QString QZAutostart_Datei() { return ConfigHome() + QStringLiteral("/autostart/vindra-push.desktop"); }

QString QZAutostart_ExecZeile(const QString& programm) {
  return ExecArgument(programm) + u' ' + kSchalter;
}

bool QZAutostart_Vorhanden() { return QFileInfo::exists(QZAutostart_Datei()); }

QString QZAutostart_Exec() {
  QFile f(QZAutostart_Datei());
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool eintrag = false;
  // Entries are small; a huge file is not ours.
  for (int zeilen = 0; zeilen < 1000 && !f.atEnd(); ++zeilen) {
    const QString z = QString::fromUtf8(f.readLine(64 * 1024)).trimmed();
    // Each group header switches the flag, so an Exec= under any other group is ignored and the
    // first Exec= inside [Desktop Entry] wins.
    if (z.startsWith(u'[')) eintrag = z == QLatin1String("[Desktop Entry]");
    else if (eintrag && z.startsWith(QLatin1String("Exec="))) return WertLesen(z.mid(5));
  }
  return {};
}

bool QZAutostart_Schreiben(const QString& programm, QString* fehler) {
  const QString datei = QZAutostart_Datei();
  if (!QDir().mkpath(QFileInfo(datei).absolutePath())) {
    if (fehler) *fehler = "Ordner nicht anlegbar: " + QFileInfo(datei).absolutePath();
    return false;
  }
  QSaveFile f(datei);
  if (!f.open(QIODevice::WriteOnly)) {
    if (fehler) *fehler = f.errorString();
    return false;
  }
  const QString text = QStringLiteral(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=vindra-Benachrichtigungsdienst\n"
                           "Comment=Hintergrunddienst um neue Benachrichtigungen zu empfangen\n"
                           "Exec=%1\n"
                           "Icon=vindra\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "X-GNOME-Autostart-enabled=true\n")
                           .arg(WertEscapen(QZAutostart_ExecZeile(programm)));
  // QSaveFile remembers a failed write and then fails commit(), which leaves any earlier entry
  // untouched.
  f.write(text.toUtf8());
  if (!f.commit()) {
    if (fehler) *fehler = f.errorString();
    return false;
  }
  return true;
}

bool QZAutostart_Entfernen() {
  const QString datei = QZAutostart_Datei();
  return !QFileInfo::exists(datei) || QFile::remove(datei);
}

// One pass: a blank or tab outside quotes ends an argument, a double quote opens a stretch that
// stays in the same argument, and %% gives %. Example: "/opt/my app/run" -StartAsPushService →
// [/opt/my app/run, -StartAsPushService]; in_arg keeps an empty "" as an argument.
QStringList QZAutostart_ExecAufteilen(const QString& exec) {
  QStringList args;
  QString cur;
  bool in_arg = false, quote = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quote) {
      if (c == u'\\' && i + 1 < exec.size()) {
        cur += exec[++i];
      } else if (c == u'"') {
        quote = false;
      } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
        cur += c;
        ++i;
      } else {
        cur += c;
      }
    } else if (c == u'"') {
      quote = in_arg = true;
    } else if (c == u' ' || c == u'\t') {
      if (in_arg) args << cur;
      cur.clear();
      in_arg = false;
    } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
      cur += c;
      ++i;
      in_arg = true;
    } else {
      cur += c;
      in_arg = true;
    }
  }
  // An unclosed quote makes the line unreadable, so the result is empty rather than a partial
  // split.
  if (quote) return {};
  if (in_arg) args << cur;
  return args;
}
