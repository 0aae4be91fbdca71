// Raw network baselines on loopback with our own socket and TLS client:
//   BM_TlsPingPong/64, /4096     one round trip (write n bytes, read n back)
//   BM_TlsStream                 one-way 100 MB stream in 64 KiB writes (MB/s)
//   BM_TcpPingPong/64, /4096     the same round trip without TLS
// The session benchmarks measure their exchanges against BM_TlsPingPong
// (helpers in support/net_baseline.h).
#include <benchmark/benchmark.h>

#include "net_baseline.h"

namespace {

CNetBaseline& Tls() {
  static CNetBaseline base(true);
  return base;
}

CNetBaseline& Tcp() {
  static CNetBaseline base(false);
  return base;
}

void PingPong(benchmark::State& state, CNetBaseline& base) {
  auto s = base.Verbinden(CNetBaseline::kEcho);
  const QByteArray nachricht(static_cast<int>(state.range(0)), 'p');
  for (auto _ : state) CNetBaseline::PingPong(*s, nachricht);
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void BM_TlsPingPong(benchmark::State& state) { PingPong(state, Tls()); }
BENCHMARK(BM_TlsPingPong)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TcpPingPong(benchmark::State& state) { PingPong(state, Tcp()); }
BENCHMARK(BM_TcpPingPong)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TlsStream(benchmark::State& state) {
  constexpr qint64 kGesamt = 100LL * 1000 * 1000;
  auto s = Tls().Verbinden(CNetBaseline::kSenke);
  for (auto _ : state) CNetBaseline::Strom(*s, kGesamt, 64 * 1024);
  state.SetBytesProcessed(state.iterations() * kGesamt);
}
BENCHMARK(BM_TlsStream)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
