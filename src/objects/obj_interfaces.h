#pragma once
// What the object controller asks of object classes beyond the toolkit
// interfaces: switches take a value, inputs deliver one.
#include <QString>

class QObject;

// An object whose value is set by OBJEKT_AENDERN "INHALT" in its own way
// (the switch: "J"/"1" on, anything else off).
class IQZObj_SetWert {
 public:
  virtual ~IQZObj_SetWert() = default;
  virtual void QZObj_SetWert(const QString& wert) = 0;
};

// An object that answers OBJEKT_GET_INHALT with its current value (inputs).
class IQZObj_Inhalt {
 public:
  virtual ~IQZObj_Inhalt() = default;
  virtual QString QZObj_Inhalt() const = 0;
};

// An object whose shown text runs ahead of its value while the user types
// (inputs); IsUserTyping watches it.
class IQZObj_Tippen {
 public:
  virtual ~IQZObj_Tippen() = default;
  virtual QString QZObj_Tippstand() const = 0;
};
