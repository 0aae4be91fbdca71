#pragma once
// Language texts by id with parameters %1..%9.
//
// For now only the built-in German and English texts of the start-up and
// error paths are known; language files and the full tables come with the
// language-text loader. An unknown id comes back as the id itself.
#include <QString>
#include <QStringList>

QString QZSprache_Text(const QString& id, const QStringList& params = {});

// Current language code ("de", "en"); unknown codes fall back to "de".
void QZSprache_Setzen(const QString& code);
QString QZSprache_Aktuell();
