#pragma once
// The Resources work folder, where replacement style sheets and pictures lie.
#include <QString>

// The folder without a trailing "/"; empty while the home directory is not
// chosen yet.
QString EU_ResourcesOrdner();
