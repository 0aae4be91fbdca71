/*
 * Builds the Resources path under the work home directory, dropping trailing slashes first.
 */
#include "toolkit/resources_dir.h"

#include "services/work_dirs.h"

QString EU_ResourcesOrdner() {
  const QString home = QZWorkDirs::Home();
  if (home.isEmpty()) return QString();
  QString ordner = home;
  while (ordner.size() > 1 && ordner.endsWith(u'/')) ordner.chop(1);
  return ordner + QStringLiteral("/Resources");
}
