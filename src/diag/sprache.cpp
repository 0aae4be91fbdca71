#include "diag/sprache.h"

#include "base/texts.h"

#include <QHash>
#include <mutex>

namespace {

struct Eintrag {
  const char* de;
  const char* en;
};

const QHash<QString, Eintrag>& tabelle() {
  static const QHash<QString, Eintrag> t = {
      {"STARTING", {"Starte %1...", "%1 will be started ..."}},
      {"STOPPING", {"%1 wird beendet", "%1 will be stopped"}},
      {"WELCOME", {"Willkommen", "Welcome"}},
      {"LOGOUT", {"App/Sitzung beenden", "Logout"}},
      {"LOGOUT_FRAGE", {"Möchten Sie wirklich Ihre aktuelle Sitzung beenden?",
                        "Do you really want to quit your session?"}},
      {"LOGOUT_SUCC", {"Ihre Sitzung wurde erfolgreich beendet.", "You have been successfully logged out."}},
      {"SESSION", {"Sitzung", "Session"}},
      {"ERROR_SYSTEM", {"Systemfehler", "global error"}},
      {"ERROR_MSG",
       {"Ihre Sitzung kann aufgrund eines Fehlers leider nicht fortgeführt werden.|Die "
        "Entwicklungsabteilung wird bei Ihrer nächsten erfolgreichen Anmeldung automatisch informiert "
        "und wird das Problem zeitnah beheben.|Bitte versuchen Sie es zu einem späteren Zeitpunkt "
        "erneut. Besten Dank für Ihr Verständnis.",
        "Your Session will be quit by reason of an error.|Our development team will be automatically "
        "informed by your next login and resolve promptly the problem.|Please try again later.Thank "
        "you for your unterstanding."}},
      {"ERROR_MSG_CRIT",
       {"Hinweis: Die App sollte zwingend neugestartet werden.||Wenn der Systemfehler nach mehreren "
        "Versuchen bestehen bleiben, dann melden Sie folgende Meldung an Ihre "
        "Personalabteilung:|Aufruf: %1|technische Fehlermeldung:|%2",
        "Advice: The app should urgently be restarted.||If this error occurs after several tries then "
        "please inform your personal office about following message:|error source: %1|technical "
        "error message:|%2"}},
  };
  return t;
}

std::mutex g_lock;
QString g_code = QStringLiteral("de");

}  // namespace

void QZSprache_Setzen(const QString& code) {
  std::lock_guard g(g_lock);
  g_code = code.toLower() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("de");
}

QString QZSprache_Aktuell() {
  std::lock_guard g(g_lock);
  return g_code;
}

QString QZSprache_Text(const QString& id, const QStringList& params) {
  const auto it = tabelle().constFind(id);
  if (it == tabelle().constEnd()) return id;
  QString text = QString::fromUtf8(QZSprache_Aktuell() == QLatin1String("en") ? it->en : it->de);
  // Replace %9..%1 from the top so that "%1" never eats the start of "%10".
  for (int i = std::min<int>(params.size(), 9); i >= 1; --i)
    text.replace(QLatin1Char('%') + QString::number(i), params.at(i - 1));
  text.replace(QLatin1Char('|'), QChar(kZeilenMarke));
  return text;
}
