// Option lists, quick formats, frame keys and button values come from the
// server: read them all from one input.
#include "base/options.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_props.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString liste = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The first option's name is asked for too, so that found values are read.
  const QString erster = liste.section(u';', 0, 0).section(u'=', 0, 0).section(u':', 0, 0);
  for (const QString& name : {erster, QStringLiteral("TAB"), QStringLiteral("BADGE"), QStringLiteral("MAXZEILEN")}) {
    Opt_Flag(liste, name);
    Opt_Wert(liste, name);
    Opt_Zahl(liste, name);
  }
  CQZCtrl_Frame_Props frame;
  frame.AssignPropString(liste, false);
  frame.AssignPropString(liste, true);
  CQZCtrl_Text_Props text;
  text.SchnellFormat(liste);
  text.SetText(liste);
  QString bild, badge, rest;
  QZButton_WertZerlegen(liste, bild, badge, rest);
  return 0;
}
