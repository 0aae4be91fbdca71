// The service's "raise" to a running client over the local socket: taken
// only in its exact form, a name held by a live client stays with it, a
// file left by a dead one is taken over.
#include "notify/notif_vordergrund.h"
#include "services/work_dirs.h"
#include "wait_until.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <future>

namespace {

class NotifVordergrund : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    alt_runtime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", tmp_.path().toUtf8());
    QZWorkDirs::SetHome(tmp_.filePath("home"));
  }
  void TearDown() override {
    QZWorkDirs::SetHome(QString());
    qputenv("XDG_RUNTIME_DIR", alt_runtime_);
  }

  // Runs `f` on another thread while this one serves the listener.
  template <typename F>
  static auto Daneben(F f) {
    auto ergebnis = std::async(std::launch::async, std::move(f));
    EXPECT_TRUE(WaitUntil([&] { return ergebnis.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    return ergebnis.get();
  }

  QTemporaryDir tmp_;
  QByteArray alt_runtime_;
};

TEST_F(NotifVordergrund, OnlyTheExactOrderRaisesAndALiveClientKeepsItsName) {
  EXPECT_FALSE(Daneben([] { return CQZNotVordergrund::Anfordern(300); }));  // nobody listens

  std::atomic<int> gerufen{0};
  auto erster = std::make_unique<CQZNotVordergrund>([&] { ++gerufen; });
  ASSERT_TRUE(erster->Lauschen()) << CQZNotVordergrund::Name().toStdString();
  EXPECT_TRUE(Daneben([] { return CQZNotVordergrund::Anfordern(); }));
  EXPECT_EQ(gerufen, 1);

  // Anything but the order: no raise, the line is closed, the listener lives on.
  for (const QByteArray& falsch : {QByteArray(), QByteArray("rais"), QByteArray("RAISE\n"), QByteArray("hello\n"),
                                   QByteArray(4096, 'x')}) {
    const bool geschlossen = Daneben([&] {
      QLocalSocket s;
      s.connectToServer(CQZNotVordergrund::Name());
      if (!s.waitForConnected(1000)) return false;
      s.write(falsch);
      s.waitForBytesWritten(1000);
      // Closed by the listener: after the order's length, or by its time limit.
      while (s.state() == QLocalSocket::ConnectedState)
        if (!s.waitForReadyRead(5000) && s.state() == QLocalSocket::ConnectedState) return false;
      return s.readAll().isEmpty();
    });
    EXPECT_TRUE(geschlossen) << falsch.left(16).toStdString();
  }
  EXPECT_EQ(gerufen, 1);

  // A second client of the same installation leaves the name to the first.
  CQZNotVordergrund zweiter([] { ADD_FAILURE() << "the second client was raised"; });
  EXPECT_FALSE(zweiter.Lauschen());
  EXPECT_TRUE(Daneben([] { return CQZNotVordergrund::Anfordern(); }));
  EXPECT_EQ(gerufen, 2);

  // Gone with its client.
  erster.reset();
  EXPECT_FALSE(QFile::exists(CQZNotVordergrund::Name()));
  EXPECT_FALSE(Daneben([] { return CQZNotVordergrund::Anfordern(300); }));
}

TEST_F(NotifVordergrund, AFileLeftByADeadClientIsTakenOver) {
  // A socket file nobody listens on, as a killed client leaves it.
  const QByteArray pfad = CQZNotVordergrund::Name().toUtf8();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  ASSERT_LT(size_t(pfad.size()), sizeof adresse.sun_path);
  std::memcpy(adresse.sun_path, pfad.constData(), size_t(pfad.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(CQZNotVordergrund::Name()));

  std::atomic<int> gerufen{0};
  CQZNotVordergrund client([&] { ++gerufen; });
  ASSERT_TRUE(client.Lauschen());
  EXPECT_TRUE(Daneben([] { return CQZNotVordergrund::Anfordern(); }));
  EXPECT_EQ(gerufen, 1);

  // Another installation (home) has a name of its own.
  QZWorkDirs::SetHome(tmp_.filePath("anderes home"));
  EXPECT_FALSE(Daneben([] { return CQZNotVordergrund::Anfordern(300); }));
}

}  // namespace
