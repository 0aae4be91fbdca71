/*
 * Builds the answer tags by plain concatenation; only QZTag_Error varies its form, dropping the
 * "#object" part when the object is empty.
 */
#include "services/error_tags.h"

QString QZTag_Error(const QString& art, const QString& objekt) {
  if (objekt.isEmpty()) return "<Error:" + art + ">";
  return "<Error:" + art + "#" + objekt + ">";
}

QString QZTag_Wert(const QString& name, const QString& wert) {
  return "<Wert:" + name + "#" + wert + ">";
}

QString QZTag_Info(const QString& name, const QString& wert) {
  return "<Info:" + name + "#" + wert + ">";
}

QString QZTag_TCode(const QString& meldung) { return "<Error:TCode#" + meldung + ">"; }
