/*
 * Both calls always report that device authentication is unavailable here.
 */
#include "platform/sys/device_auth_platform.h"

QString QZDevAuth_Verfuegbar_Platform() { return QStringLiteral("<Error:nv_fuer_os>"); }

QString QZDevAuth_Authentifiziere_Platform(const QString&) { return QStringLiteral("<Error:nv_fuer_os>"); }
