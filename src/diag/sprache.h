#pragma once
// Language texts by short upper-case id with parameters %1..%9, and the
// rendering of the error tags that file and device operations report.
//
// The table of one language is loaded at a time: a file
// "qzsprache_<code>.lang" in the Resources folder replaces the built-in table
// ":/lang/qzsprache_<code>" (German and English are built in). Lookups are
// callable from any thread; loading happens on the main thread.
#include <QString>
#include <QStringList>

// Loads the texts for a language code ("de", "en", ...). "--", empty and
// two blanks mean the default "de"; a code that is not 2-3 lower-case
// letters, or that has neither a file nor a built-in table, falls back to
// "de". Raises EQZFehler "Fallback beim Laden der Sprachdateien ist
// fehlgeschlagen!" once when even "de" cannot be loaded; every later call
// then does nothing.
void QZSprache_Laden(const QString& code);
// Same as QZSprache_Laden.
void QZSprache_Setzen(const QString& code);
// The language code in use.
QString QZSprache_Aktuell();

// The Resources work folder (empty: not known). Replacement files are read
// from it and missing ids are recorded in it.
void QZSprache_SetResourcesDir(const QString& dir);

// The text for the id with %1..%9 replaced by the parameters, each itself
// looked up (an upper-case parameter that is an id is translated). A text
// that is no id (empty, 16 or more characters, no letter, not upper case)
// comes back unchanged. "|" and the line mark become CR LF. A missing id
// gives "[<code>*<id>*<p1>*...*]" and is recorded in the Resources folder.
QString QZSprache_Text(const QString& id, const QStringList& params = {});

// Whether the text counts as a language id.
bool QZSprache_IstId(const QString& text);

// Renders every "<Error:kind#name>" and "<Wert:name#value>" tag of the text
// in place, each followed by a line mark. Rendered texts are not scanned
// again, so a name holding another tag stays as it is.
void QZFehlertext_Aufloesen(QString& text);
