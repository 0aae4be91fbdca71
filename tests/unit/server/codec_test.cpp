// The server's own codec against the protocol's examples and known bytes.
#include "peer/frame.h"
#include "peer/transforms.h"
#include "peer/wire.h"

#include <gtest/gtest.h>

namespace {

using namespace vsrv;

// Turns pairs of hex digits into bytes; a trailing odd digit is dropped, e.g. "abc" gives the
// single byte 0xab.
std::string Hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Known bytes from independent tools (openssl enc, Python's zlib) for "xyz"
// under the demo frame password.
const std::string kAesXyz = Hex("4cbf428c55aefac1b4b8357e8463f64c");
const std::string kZlibXyz = Hex("789caba8ac020002d7016c");
const std::string kAesZlibXyz = Hex("7338b59720cb23b2a001d456b49ddbbe");

// A frame is "#QZ", a kind letter, a six-digit total length, a two-digit command length, the
// command and the data; for "xyz" with command "AB" that is 12 + 2 + 3 = 17 bytes.
TEST(ServerFrame, BuildGivesTheExactBytesOfEveryKind) {
  const CFrameCodec c;
  struct Fall {
    std::string data;
    bool encrypt, compress;
    std::string frame;
  } faelle[] = {
      {"xyz", false, false, "#QZT00001702ABxyz"},
      {"xyz", true, false, "#QZV00003002AB" + kAesXyz},
      {"xyz", false, true, "#QZK00002502AB" + kZlibXyz},
      {"xyz", true, true, "#QZW00003002AB" + kAesZlibXyz},
      // Empty data is never transformed.
      {"", true, true, "#QZT00001402AB"},
  };
  // The lengths count the header too: 14 + 16 cipher bytes = 30 for kind V, 14 + 11 zlib bytes =
  // 25 for K; the kind letter records which transforms were applied.
  for (const Fall& f : faelle) {
    const CFrameBuild b = c.Build("AB", f.data, f.encrypt, f.compress);
    EXPECT_EQ(b.frame, f.frame) << f.encrypt << f.compress;
    EXPECT_EQ(b.error, "");
  }
  // Compression by length alone starts above 1024 bytes.
  EXPECT_EQ(c.Build("C", std::string(1024, 'a'), false, false).frame[3], 'T');
  EXPECT_EQ(c.Build("C", std::string(1025, 'a'), false, false).frame[3], 'K');
  // When length forces compression and encryption is also asked for, the kind becomes W rather
  // than V.
  EXPECT_EQ(c.Build("C", std::string(1025, 'a'), true, false).frame[3], 'W');

  EXPECT_EQ(c.Build("", "x", false, false).error, "Kein Befehl angegeben!");
  // The command length field has two digits, so 100 characters fail while 99 still build.
  EXPECT_NE(c.Build(std::string(100, 'c'), "x", false, false).error, "");
  // 12 header bytes, the 99-byte command and one data byte.
  EXPECT_EQ(c.Build(std::string(99, 'c'), "x", false, false).frame.size(), 12u + 99 + 1);
  // The frame length has six digits: 999999 bytes at most. Random bytes do
  // not shrink when compressed.
  std::string zufall(1000000, '\0');
  unsigned x = 1;
  // A fixed linear congruential sequence from seed 1, high bits kept by the shift, gives the same
  // bytes on every run.
  for (char& b : zufall) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 23);
  // 990000 bytes plus header and whatever zlib adds still fit in six digits, and the frame must
  // parse back to the same bytes.
  const CFrameBuild gross = c.Build("C", zufall.substr(0, 990000), false, false);
  ASSERT_EQ(gross.error, "");
  EXPECT_LE(gross.frame.size(), 999999u);
  EXPECT_EQ(c.Parse(gross.frame).frame.data, zufall.substr(0, 990000));
  // One million bytes exceed 999999 on their own, so Build reports an error instead of a frame.
  EXPECT_NE(c.Build("C", zufall, false, false).error, "");
}

// Parse reports how many bytes it consumed along with command, data and error text; on error the
// length is 0 so the caller cannot skip any input.
TEST(ServerFrame, ParseFollowsTheFrameRules) {
  const CFrameCodec c;
  const std::string kFehler = "Unzulässiges QZ-TCP-Protokoll";
  struct Fall {
    std::string text;
    std::size_t length;
    std::string command, data, error;
  } faelle[] = {
      {"#QZT00001702ABxyz", 17, "AB", "xyz", ""},
      {"#QZT00000002ABxyz*QZ#", 21, "AB", "xyz", ""},  // trailer form
      {"#QZT00001702ABxyz#QZT00001702CDuvw", 17, "AB", "xyz", ""},
      {"#QZX00001702ABxyz", 17, "AB", "xyz", ""},  // unknown kind: data in clear
      {"#QZT00001702ABxyzXYZ", 0, "", "", kFehler + ":Angabe Framelänge '17' ungültig"},
      {"#QZT00002002ABxyz", 0, "", "", kFehler + ":Angabe Framelänge '20' ungültig"},
      {"#QZT00000002ABxyz", 0, "", "", kFehler + ":Angabe Framelänge '3' ungültig"},
      {"#QZT00001100ABxyz", 0, "", "", kFehler + ":Angabe Framelänge '11' ungültig"},
      {"#QZT00001700ABxyz", 0, "", "", kFehler + ":Angabe Befehlslänge '0' ungültig"},
      {"#QZT000017xxABxyz", 0, "", "", kFehler + ":Angabe Befehlslänge '-1' ungültig"},
      {"#QZT00001709ABxyz", 0, "", "", kFehler + ":Angabe Befehlslänge '9' ungültig"},
      {"QZT00001702ABxyz", 0, "", "", kFehler + ":Kennung fehlerhaft"},
      {"#QZT0000170", 0, "", "", kFehler + ":Framelänge ungültig"},
      {"", 0, "", "", kFehler + ":Kennung fehlerhaft"},
  };
  // A length field of zero means the frame ends at the trailer "*QZ#", and that trailer is counted
  // (17 + 4 = 21); a second frame after the first is left for a later call; an unknown kind letter
  // passes data through; a length that disagrees with the text, one below the 12-byte header, a
  // zero or non-numeric command length (reported as -1) or one longer than the rest all fail.
  for (const Fall& f : faelle) {
    const CFrameParse p = c.Parse(f.text);
    EXPECT_EQ(p.length, f.length) << f.text;
    EXPECT_EQ(p.frame.command, f.command) << f.text;
    EXPECT_EQ(p.frame.data, f.data) << f.text;
    EXPECT_EQ(p.error, f.error) << f.text;
  }
  // The trailer flag tells the caller the frame used the "*QZ#" form.
  EXPECT_TRUE(c.Parse("#QZT00000002ABxyz*QZ#").trailer);
  // The command alone leaves the data untouched.
  const CFrameParse kopf = c.Parse("#QZV00003002AB" + kAesXyz, true);
  EXPECT_EQ(kopf.frame.command, "AB");
  EXPECT_EQ(kopf.frame.data, "");
}

TEST(ServerFrame, TransformedDataReadsBackAndDamageIsAnError) {
  const CFrameCodec c;
  // Bytes above 0x7F and 3000 bytes of 0x8A make the data longer than 1024, so every build below
  // compresses it.
  const std::string daten = std::string("Gr\xFC\xDF" "e \x80 ") + std::string(3000, '\x8A');
  for (bool enc : {false, true}) {
    for (bool comp : {false, true}) {
      // Each of the four requested combinations parses back to the same bytes; the encrypted flag
      // follows the request, while compressed is always set because of the length.
      const CFrameParse p = c.Parse(c.Build("QZNotif", daten, enc, comp).frame);
      EXPECT_EQ(p.frame.data, daten);
      EXPECT_EQ(p.encrypted, enc);
      EXPECT_TRUE(p.compressed);  // longer than 1024: always
    }
  }
  const CFrameParse v = c.Parse("#QZV00003002AB" + kAesXyz);
  EXPECT_TRUE(v.encrypted);
  EXPECT_FALSE(v.compressed);
  EXPECT_EQ(v.frame.data, "xyz");

  const std::string kFehler = "Unzulässiges QZ-TCP-Protokoll";
  // A codec with another password cannot decrypt, and Parse returns the error instead of data.
  EXPECT_EQ(CFrameCodec("other password").Parse("#QZV00003002AB" + kAesXyz).error,
            kFehler + ":Fehler beim Entschlüsseln der Daten");
  std::string kaputt = "#QZK00002502AB" + kZlibXyz;
  // The header "#QZK00002502AB" is 14 bytes, so offset 16 flips bits in the third byte of the zlib
  // stream.
  kaputt[16] ^= 0x55;
  EXPECT_EQ(c.Parse(kaputt).error, kFehler + ":Fehler beim Dekomprimieren der Daten");
}

// Complete looks at the start of a buffer and returns the length of the first whole frame, 0 when
// more bytes are needed, or kInvalid when the start can never become a frame.
TEST(ServerFrame, CompleteFindsFramesInAStream) {
  const std::string frame = "#QZT00001702ABxyz";
  // Every proper prefix, the empty one included, still needs more bytes.
  for (std::size_t n = 0; n < frame.size(); ++n)
    EXPECT_EQ(CFrameCodec::Complete(frame.substr(0, n)), 0u) << n;
  EXPECT_EQ(CFrameCodec::Complete(frame), 17u);
  // Bytes after a complete frame are not counted.
  EXPECT_EQ(CFrameCodec::Complete(frame + "#QZ"), 17u);
  // A zero length field waits for the trailer, which has not come yet.
  EXPECT_EQ(CFrameCodec::Complete("#QZT00000002ABxyz"), 0u);
  // With the trailer the frame is 17 + 4 = 21 bytes, and "more" is left in the buffer.
  EXPECT_EQ(CFrameCodec::Complete("#QZT00000002ABxyz*QZ#more"), 21u);
  EXPECT_EQ(CFrameCodec::Complete("#QX"), CFrameCodec::kInvalid);
  // A plain message such as "CL_SEL" is not framed and is rejected at once.
  EXPECT_EQ(CFrameCodec::Complete("CL_SEL"), CFrameCodec::kInvalid);
  // A declared length of 5 is below the 12-byte header, so the buffer is invalid before any data
  // arrives.
  EXPECT_EQ(CFrameCodec::Complete("#QZV00000502AB"), CFrameCodec::kInvalid);
}

// SplitList takes the last byte as the separator and ends an item at each copy of it: "a" has
// nothing before its separator and gives no items, "\x03\x03" gives two empty ones, and in
// "a\x03b" the separator is 'b'.
TEST(ServerWire, ListRule) {
  using L = std::vector<std::string>;
  EXPECT_EQ(SplitList("a\x03\x03" "b\x03"), (L{"a", "", "b"}));
  EXPECT_EQ(SplitList("a\x03" "b"), (L{"a\x03"}));  // the last byte is the separator
  EXPECT_EQ(SplitList("a"), L{});
  EXPECT_EQ(SplitList(""), L{});
  EXPECT_EQ(SplitList("\x03\x03"), (L{"", ""}));
  EXPECT_EQ(SplitList("FUNK\x02X\x02\x02"), (L{"FUNK", "X", ""}));
  // JoinList ends each item with 0x03, so an empty item shows as two separators in a row.
  EXPECT_EQ(JoinList({"a", "", "b"}), "a\x03\x03" "b\x03");
  // FunkCallItems puts the joined arguments as the third item of a FUNK message separated by 0x02.
  EXPECT_EQ(FunkCallItems("SET_SETTINGS", {"LOGIN", "demo"}),
            "FUNK\x02SET_SETTINGS\x02LOGIN\x03" "demo\x03\x02");
}

TEST(ServerWire, ReadsEveryClientMessage) {
  struct Fall {
    std::string text;
    ClientKind kind;
    int repeats;
    std::string name, value;
  } faelle[] = {
      {"CL_SEL\x02v1\x02localhost\x02" "20120\x02vindra_app\x02" "1\x02pc\x02u\x02OSName=W\x8A\x02",
       ClientKind::ClusterSelect, 0, "", ""},
      {"INIT\x02vindra_app\x02", ClientKind::Init, 0, "vindra_app", ""},
      {"TALMORAPP_RECONNECT\x8AS1\x8A" "0.1\x8A", ClientKind::Reconnect, 0, "S1", "0.1"},
      {"OC\x02W_b\x03" "CLICK\x03\x02", ClientKind::OnChange, 0, "", "W_b\x03" "CLICK\x03"},
      {"FUNK\x02GET\x02" "a\x03" "b\x03\x02", ClientKind::FunkAnswer, 0, "GET", "a\x03" "b\x03"},
      {"FUNK\x02X\x02!FEHLER_NO_RESULT!\x02", ClientKind::FunkAnswer, 0, "X", "!FEHLER_NO_RESULT!"},
      {"*\x02" "30\x02", ClientKind::Ping, 0, "", "30"},
      {"*\x02RESIZE_4\x02", ClientKind::Resize, 0, "", "4"},
      {"RELEASE", ClientKind::Release, 0, "", ""},
      {"REPEAT\x02REPEAT\x02OC\x02" "e\x02", ClientKind::OnChange, 2, "", "e"},
      {"REPEAT\x02" "FUNK\x02X\x02OK\x02", ClientKind::FunkAnswer, 1, "X", "OK"},
      {"FILESEND_START", ClientKind::UploadStart, 0, "", ""},
      {"FILESEND_DATEN:eHl6", ClientKind::UploadData, 0, "", "xyz"},
      {"FILESEND_ENDE", ClientKind::UploadEnd, 0, "", ""},
      {"0123abcd", ClientKind::Other, 0, "", ""},  // a secure id
      {"RELEASE\x02", ClientKind::Other, 0, "", ""},
  };
  // Leading REPEAT prefixes are counted and removed (two give 2), reconnect uses 0x8A as its
  // separator, upload data is base64-decoded into value, and "RELEASE" followed by a separator is
  // not a release.
  for (const Fall& f : faelle) {
    const CClientMessage m = ParseClientMessage(f.text);
    EXPECT_EQ(m.kind, f.kind) << Printable(f.text);
    EXPECT_EQ(m.repeats, f.repeats) << Printable(f.text);
    EXPECT_EQ(m.name, f.name) << Printable(f.text);
    EXPECT_EQ(m.value, f.value) << Printable(f.text);
  }
  // A cluster select keeps all nine raw fields besides its kind.
  const CClientMessage sel = ParseClientMessage(faelle[0].text);
  ASSERT_EQ(sel.fields.size(), 9u);
  EXPECT_EQ(sel.fields[3], "20120");
  // Upload data that is not base64 marks the message invalid.
  EXPECT_FALSE(ParseClientMessage("FILESEND_DATEN:not base64!").valid);
}

// CMessageSplitter cuts a stream at each 0x01 across Feed calls and keeps the unfinished tail.
TEST(ServerWire, SplitterAcrossReadsAndItsLimit) {
  CMessageSplitter s;
  s.Feed("INIT\x02");
  // Without an 0x01 no message is complete yet.
  EXPECT_FALSE(s.Next());
  s.Feed("vindra_app\x02\x01*\x02" "30\x02\x01" "OC");
  EXPECT_EQ(s.Next(), "INIT\x02vindra_app\x02");
  EXPECT_EQ(s.Next(), "*\x02" "30\x02");
  EXPECT_FALSE(s.Next());
  EXPECT_EQ(s.Pending(), "OC");
  s.Feed("\x01\x01");
  EXPECT_EQ(s.Next(), "OC");
  // Two 0x01 in a row give an empty message, which differs from having none (false).
  EXPECT_EQ(s.Next(), "");

  // With a limit of 8 a message of exactly 8 bytes passes; the next 9 bytes without an end go past
  // the limit, so Next yields nothing and Overflow is set.
  CMessageSplitter klein(8);
  klein.Feed("12345678\x01" "123456789");
  EXPECT_EQ(klein.Next(), "12345678");
  EXPECT_FALSE(klein.Next());
  EXPECT_TRUE(klein.Overflow());
}

TEST(ServerWire, CompressedArgumentsAndTheirDamage) {
  const std::string args = "Titel\x03Text mit \xE4 und \x80\x8AZeile\x03" + std::string(5000, 'x') + "\x03";
  // Compressed arguments begin with the "*QZCOMP*" marker; the 5000 repeated bytes make the result
  // shorter than the input.
  const std::string comp = CompressedArgs(args);
  ASSERT_EQ(comp.substr(0, 8), "*QZCOMP*");
  EXPECT_LT(comp.size(), args.size());
  EXPECT_EQ(ExpandArgs(comp), args);
  // Text without the marker is returned unchanged.
  EXPECT_EQ(ExpandArgs("plain\x03"), "plain\x03");
  // Bad base64, a payload that is not zlib, and a stream cut 3 bytes short all make ExpandArgs
  // fail rather than return partial text.
  EXPECT_FALSE(ExpandArgs("*QZCOMP*not base64"));
  EXPECT_FALSE(ExpandArgs("*QZCOMP*" + Base64Encode("not a zlib stream")));
  const std::string stream = ZlibCompress(args);
  EXPECT_FALSE(ExpandArgs("*QZCOMP*" + Base64Encode(stream.substr(0, stream.size() - 3))));
}

TEST(ServerTransforms, Base64ZlibAesSha) {
  struct Fall {
    std::string bytes, text;
  } faelle[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                {std::string("\xFF\x00\x80", 3), "/wCA"}, {"\xFB\xFF", "+/8="}};
  // Output is padded to a multiple of four: one byte gives two characters and "==", two bytes one
  // "=", three bytes none.
  for (const Fall& f : faelle) {
    EXPECT_EQ(Base64Encode(f.bytes), f.text);
    EXPECT_EQ(Base64Decode(f.text), f.bytes);
  }
  // Rejected: the wrong number of "=", padding in the middle or followed by data, spaces or
  // newlines, and bytes outside the alphabet.
  for (const char* bad : {"Zg=", "Zg===", "Z===", "Zm8=Zm8=", "Zm 9", "Zm9\n", "====", "Zg=a", "A=AA", "AA=A",
                          "Zm9vZ\xC3==", "\xFFm9v"})
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  // Base64DecodeAppend adds to the end of its target and leaves the target as it was when decoding
  // fails.
  std::string ziel = "kept";
  EXPECT_TRUE(Base64DecodeAppend("Zm9v", ziel));
  EXPECT_FALSE(Base64DecodeAppend("Zm9vZg=a", ziel));
  EXPECT_EQ(ziel, "keptfoo");  // a bad block leaves what was there

  EXPECT_EQ(ZlibCompress("xyz"), kZlibXyz);
  // The second argument is the most output bytes allowed: 3 passes for "xyz", 2 fails.
  EXPECT_EQ(ZlibDecompress(kZlibXyz, 3), "xyz");
  EXPECT_FALSE(ZlibDecompress(kZlibXyz, 2));  // over the limit
  // One MiB of zeros compresses small but would expand past a 512 KiB limit, so it is refused.
  EXPECT_FALSE(ZlibDecompress(ZlibCompress(std::string(1 << 20, '\0')), 1 << 19));
  // Bytes after the end of the stream and an empty input both fail.
  EXPECT_FALSE(ZlibDecompress(kZlibXyz + "x", 100));  // trailing bytes
  EXPECT_FALSE(ZlibDecompress("", 100));

  EXPECT_EQ(AesEncrypt("xyz", kDemoFramePassword), kAesXyz);
  // Empty input still gives one 16-byte block and 16 bytes give 32, so padding always adds at
  // least one block.
  EXPECT_EQ(AesEncrypt("", kDemoFramePassword)->size(), 16u);
  EXPECT_EQ(AesEncrypt(std::string(16, 'a'), "k")->size(), 32u);
  EXPECT_EQ(AesDecrypt(kAesXyz, kDemoFramePassword), "xyz");
  EXPECT_FALSE(AesDecrypt(kAesXyz, "wrong key"));
  // A wrong key, or input shorter than one block, makes decryption fail.
  EXPECT_FALSE(AesDecrypt("short", kDemoFramePassword));

  // The standard SHA-256 test vector for "abc", written as lowercase hex.
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
