#pragma once
// The demo's file window: the server puts a small PDF and a text file into
// the client's download folder, lists that folder, has the person pick a
// file that it then fetches, asks the client to open the PDF, and shows a
// few lines of the client's device information.
#include "peer/channel.h"

#include <string>
#include <string_view>

namespace vsrv {

struct CDemoSession;
struct CDemoEvent;

inline constexpr char kDateiFenster[] = "DATEI";
// Where the two files go (the client resolves the folder id).
inline constexpr char kDemoPdfZiel[] = "*Download*/vindra-demo.pdf";
inline constexpr char kDemoTextZiel[] = "*Download*/vindra-demo.txt";

struct CDemoDatei {
  bool erstellt = false;
};

// The files the window sends; the same on every call.
const std::string& DemoPdf();
const std::string& DemoText();

// The listing text the window shows for an ORDNER_INHALT answer (8-bit
// wire text in, 8-bit out; any answer gives some text).
std::string DemoOrdnerText(std::string_view antwort);
// The device-information lines the window shows for a GET_SETTINGS
// "DEVICE_INFOS" answer (entries ended by 0x04).
std::string DemoGeraetText(std::string_view antwort);
// The upload result line: name, size and the first 16 hex digits of the
// SHA-256 of the bytes.
std::string DemoUploadText(std::string_view pfad, std::string_view daten);

bool ShowFileWindow(CExchange& x, CDemoSession& s);
// An event of the file window (window already checked).
bool HandleFileEvent(CExchange& x, CDemoSession& s, const CDemoEvent& e);

}  // namespace vsrv
