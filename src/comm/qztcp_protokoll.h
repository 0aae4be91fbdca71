#pragma once
// QZ-TCP frames: self-delimiting records of one command and its data, with
// optional compression and encryption of the data (the notification
// requests). Layout: "#QZ", kind ("T" clear, "K" compressed, "V" encrypted,
// "W" compressed then encrypted), frame length (6 digits, whole frame), command
// length (2 digits), command, data. A "T" frame may give length "000000"
// and end at its first "*QZ#" instead (read only, never built).
//
// Each frame object carries its own codec settings (Init sets them back);
// reading a frame switches encryption and compression to what that frame
// used, so a frame built next with the same object answers in kind. Objects
// are independent: two users in one process do not see each other's
// settings. One object is not for concurrent use.
#include <QByteArray>
#include <QString>

class QZTcpProt_Datensatz {
 public:
  // The frame password is the installation value "FramePassword".
  QZTcpProt_Datensatz();
  explicit QZTcpProt_Datensatz(QString frame_passwort);

  QString Befehl;     // 1-99 characters
  QString Daten;      // in clear
  QString Datensatz;  // the complete frame
  QString Fehler;     // error of the last operation; empty after success

  // Codec settings, as after Init.
  int FrameLaengeStellen = 6;
  int BefehlLaengeStellen = 2;
  int KomprimierenAb = 1024;   // longer data is always compressed
  bool Verschluesseln = true;  // encrypt the data of frames built
  bool Komprimieren = false;   // compress the data of frames built, whatever their length

  void Init();

  // Builds a frame from Befehl and Daten (or the arguments, which are stored
  // in them). Failures give an empty result and set Fehler; a command or frame
  // too long for its length field raises EQZFehler.
  QString DatensatzErstellen();
  QString DatensatzErstellen(const QString& in_befehl, const QString& in_daten);

  // Parses the first frame of the text (Datensatz without an argument) and
  // returns its length (characters consumed), 0 on failure with Fehler set.
  // With nur_befehl the data is neither taken nor transformed.
  int DatensatzAufloesen();
  int DatensatzAufloesen(const QString& in_datensatz, bool nur_befehl = false);

 private:
  int Aufloesen(bool nur_befehl);
  QString passwort_;
};

// The 8-bit wire form shared by frames and session messages: one byte per
// character; characters above U+00FF go out as "?". Received bytes become the
// characters of their codes.
QByteArray QZTcp_Bytes(const QString& text);
QString QZTcp_Text(const QByteArray& bytes);
