#pragma once
// The operating system's side of device authentication (fingerprint or
// similar). A desktop Linux offers none the program can use: both report
// "<Error:nv_fuer_os>". A back end for a system that has one returns "OK",
// "CANCELED" or a failure text in error-tag markup.
#include <QString>

QString QZDevAuth_Verfuegbar_Platform();
QString QZDevAuth_Authentifiziere_Platform(const QString& grund);
