// Random bytes into every reader of the reference server: frames (whole and
// in a stream), message lists and the message splitter, client messages,
// compressed arguments, Base64, zlib, AES, and the scenario text. Nothing may
// crash or grow without bound; what reads back must be what was written.
#include "peer/channel.h"
#include "peer/frame.h"
#include "peer/scenario_text.h"
#include "peer/transforms.h"
#include "peer/wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vsrv;
  const std::string in(reinterpret_cast<const char*>(data), size);
  const CFrameCodec codec;

  // Frames: a parse that succeeds takes no more than it was given, and a
  // stream reader agrees on where the frame ends.
  for (bool command_only : {false, true}) {
    const CFrameParse p = codec.Parse(in, command_only);
    Pruefe((p.length == 0) != p.error.empty());
    Pruefe(p.length <= in.size());
    if (p.length > 0 && !command_only) {
      Pruefe(CFrameCodec::Complete(in) == p.length);
      std::vector<CFrame> inner;
      std::string error;
      UnwrapFrames(codec, p.frame, inner, &error);
      // What the server builds from it reads back the same.
      const CFrameBuild b = codec.Build(p.frame.command, p.frame.data, p.encrypted, p.compressed);
      if (b.error.empty()) {
        const CFrameParse again = codec.Parse(b.frame);
        Pruefe(again.frame.command == p.frame.command && again.frame.data == p.frame.data);
      }
    }
  }
  CFrameCodec::Complete(in);
  CFrameCodec::Complete("#QZT00000002" + in);

  // Lists and messages.
  const auto items = SplitList(in);
  if (in.size() >= 2) Pruefe(JoinList(items, in.back()) == in);
  const CClientMessage m = ParseClientMessage(in);
  Pruefe(m.repeats * 7 + m.text.size() == in.size());
  CMessageSplitter splitter(1024);
  std::size_t taken = 0;
  const std::size_t step = size > 0 ? 1 + data[0] % 16 : 1;
  for (std::size_t p = 0; p < in.size(); p += step) {
    splitter.Feed(std::string_view(in).substr(p, step));
    while (auto msg = splitter.Next()) taken += msg->size() + 1;
  }
  Pruefe(splitter.Overflow() || taken + splitter.Pending().size() == in.size());

  // Transforms.
  if (auto a = ExpandArgs(in)) Pruefe(in.rfind("*QZCOMP*", 0) == 0 || *a == in);
  ExpandArgs("*QZCOMP*" + in);
  if (auto b = Base64Decode(in)) Pruefe(Base64Encode(*b).size() == in.size());
  if (auto z = ZlibDecompress(in, 1 << 20)) Pruefe(z->size() <= (1u << 20));
  if (auto d = AesDecrypt(in, kDemoFramePassword)) Pruefe(AesEncrypt(*d, kDemoFramePassword) == in);

  // Scenario text (a file the operator writes, but it must not crash either).
  if (size < 4096) {
    CServerScenario s;
    std::string error;
    ParseScenarioText(in, s, &error);
    Unescape(in, true, &error);
  }
  return 0;
}
