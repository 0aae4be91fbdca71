#pragma once
// A zlib stream that inflates to `mib` MiB of zeros and more, made without
// compressing them all: after a full flush a segment refers to nothing
// before it, so the second one can be repeated. The stream has no end; a
// reader has to stop at its own limit.
#include <QByteArray>

#include <zlib.h>

inline QByteArray ZipBombe(int mib) {
  const QByteArray nullen(1 << 20, '\0');
  z_stream zs{};
  deflateInit(&zs, Z_DEFAULT_COMPRESSION);
  auto segment = [&] {
    QByteArray out(int(deflateBound(&zs, nullen.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(nullen.constData()));
    zs.avail_in = uInt(nullen.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FULL_FLUSH);
    out.truncate(out.size() - zs.avail_out);
    return out;
  };
  QByteArray bombe = segment();
  const QByteArray weiter = segment();
  deflateEnd(&zs);
  for (int i = 1; i < mib; ++i) bombe += weiter;
  return bombe;
}
