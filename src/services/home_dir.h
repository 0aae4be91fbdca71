#pragma once
// Choice of the home directory among the candidates.
#include <QString>
#include <QStringList>

inline constexpr char kAppOrdnerName[] = "vindra";

// The user's login name, read once from the system. When the system cannot
// tell, the name is "-unknown-" and that first read raises
// "<Error:TCode#" + the system's error text + ">".
QString QZBenutzername();

// The candidates in their order, each with a trailing "/":
//   1. key "WorkDir" of section "StartUpParameters" in the central INI
//      "vindra" (when set) + app + "/" + user + "/"
//   2. $XDG_DATA_HOME (default ~/.local/share) + "/" + app + "/"
//   3. $XDG_STATE_HOME (default ~/.local/state) + "/" + app + "/"
//   4. the program folder (when its check was "OK") + app + "/" + user + "/"
//   5. the shared temporary folder ($TMPDIR, default /tmp) + "/" + app + "-" + user + "/"
// The user name is not added to a path that already holds it.
void GetPossibleHomeDirs(QStringList& liste, const QString& app_ordner);

// Chooses the home directory: the first candidate that exists and is
// writable, or that can be created (a network folder is never created; a
// folder inside the shared temporary folder must be the user's own with mode
// 0700). Sets the program-wide paths, QZWorkDirs::SetHome and the current
// directory. `kandidaten` replaces the candidate list when not empty.
// Raises EQZFehler "No acceptable Workdirectory found!" + LF + the log.
void InitHomeDir(const QStringList& kandidaten = {});

// An existing home candidate that came before the chosen one but could not be
// used (not writable, ...): its path and the reason; empty when none. The
// person's settings and database live there, so this is said, not hidden.
QString QZHome_Uebergangen();
