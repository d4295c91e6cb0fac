/*
 * Tests Cls_DownLoad against a local fixture server whose routes serve one 5000-byte body in
 * different ways: whole, in 700-byte chunks, slowly, cut short, through a redirect, or under a
 * length one past kLargestFile. Each test runs DLFile, which returns the bytes it wrote, and then
 * checks that count, the file on disk, AnnouncedSize, Received and Completed. A Recorder connected
 * before the call collects the entDLFileStatus states and every entDLFileDowning progress report
 * in order. The constructor can take a clock function giving seconds, which lets tests fix the
 * reported speed.
 */
#include "updater/Cls_DownLoad.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <vector>

#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterFixtures.h"

namespace norla::quillet {
namespace {

using test::Q;

// The letters cycle through 23 values, so a piece written at the wrong offset differs from body_
// and the file comparison catches it.
std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 23);
    return body;
}

struct Progress {
    QString url;
    qint64 received, announced, speed;
};

// Records every event of one downloader.
struct Recorder {
    // The connections are made before DLFile runs, and the tests read both vectors only after it
    // returns.
    explicit Recorder(Cls_DownLoad& downloader) {
        QObject::connect(&downloader, &Cls_DownLoad::entDLFileStatus,
                         [this](int state) { states.push_back(state); });
        QObject::connect(
            &downloader, &Cls_DownLoad::entDLFileDowning,
            [this](const QString& url, qint64 received, qint64 announced, qint64 speed) {
                progress.push_back({url, received, announced, speed});
            });
    }
    std::vector<int> states;
    std::vector<Progress> progress;
};

class DownloadTest : public testing::Test {
  protected:
    void SetUp() override { AddRoutes(); }
    // Every route serves slices of this one 5000-byte body, which the handlers reach through this.
    const std::string body_ = Body(5000);
    test::FixtureServer server_;
    QString Url(const std::string& path) const { return test::Q(server_.Url(path)); }
    void AddRoutes() {
        test::FixtureServer& s = server_;
        s.On("GET", "/sized", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(body_, "application/octet-stream");
        });
        s.On("GET", "/chunked", [this](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    // The provider is called with the number of bytes sent so far; at the end it
                    // must call done, and otherwise it sends at most 700 bytes, so offsets 0, 700,
                    // …, 4200 carry 700 each and 4900 carries the last 100.
                    if (offset >= body_.size()) {
                        sink.done();
                        return true;
                    }
                    return sink.write(body_.data() + offset,
                                      std::min<size_t>(700, body_.size() - offset));
                });
        });
        s.On("GET", "/slow", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content_provider(body_.size(), "application/octet-stream",
                                   [this](size_t offset, size_t, httplib::DataSink& sink) {
                                       // Five 1000-byte pieces, each after a 30 ms pause, make the
                                       // transfer last about 150 ms, long enough for the
                                       // window-events test to count timer ticks.
                                       std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                       return sink.write(
                                           body_.data() + offset,
                                           std::min<size_t>(1000, body_.size() - offset));
                                   });
        });
        s.On("GET", "/broken", [this](const httplib::Request&, httplib::Response& r) {
            // Announces the whole body, sends 3000 bytes, then drops the connection.
            r.set_content_provider(body_.size(), "application/octet-stream",
                                   [this](size_t offset, size_t, httplib::DataSink& sink) {
                                       // The first call writes 3000 bytes at offset 0; the next
                                       // call comes at offset 3000 and returns false, so the
                                       // connection drops with 2000 of the announced 5000 bytes
                                       // unsent.
                                       if (offset >= 3000)
                                           return false;
                                       return sink.write(body_.data() + offset, 3000);
                                   });
        });
        s.On("GET", "/cut-chunked", [this](const httplib::Request&, httplib::Response& r) {
            // No length announced: only the transfer's end tells that it was cut.
            r.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    // Writes 1000 bytes at offsets 0, 1000 and 2000, then returns false at 3000
                    // without calling done.
                    return offset < 3000 && sink.write(body_.data() + offset, 1000);
                });
        });
        s.On("GET", "/too-large", [this](const httplib::Request&, httplib::Response& r) {
            // The announced length passes kLargestFile by one, and at most 3000 bytes follow, each
            // time the body's first 1000.
            r.set_content_provider(static_cast<size_t>(Cls_DownLoad::kLargestFile) + 1,
                                   "application/octet-stream",
                                   [this](size_t offset, size_t, httplib::DataSink& sink) {
                                       return offset < 3000 && sink.write(body_.data(), 1000);
                                   });
        });
        s.On("GET", "/moved",
             [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/sized"); });
    }

    test::TempDir dir_;
    const std::filesystem::path file_ = dir_ / "download.bin";
};

TEST_F(DownloadTest, WritesTheAnnouncedBodyIn512ByteChunks) {
    double now = 100.0;
    Cls_DownLoad downloader(nullptr, [&now] { return now; });
    Recorder events(downloader);
    const QString url = Url("/sized");

    // When the transfer runs out, the status sequence ends with 9 and then 6; after a stop it has
    // 5 in place of 9, and when the address does not open it goes from 2 to 8 to 6.
    EXPECT_EQ(downloader.DLFile(url, Q(file_), 5000), 5000);

    EXPECT_EQ(events.states, (std::vector<int>{1, 2, 3, 4, 9, 6}));
    EXPECT_EQ(test::ReadFile(file_), body_);
    EXPECT_EQ(downloader.AnnouncedSize(), 5000);
    EXPECT_EQ(downloader.Received(), 5000);
    EXPECT_TRUE(downloader.Completed());
    ASSERT_EQ(events.progress.size(), 10u);  // nine full chunks and 392 bytes
    qint64 previous = 0;
    for (const Progress& p : events.progress) {
        EXPECT_EQ(p.url, url);
        EXPECT_EQ(p.announced, 5000);
        EXPECT_GT(p.received, previous);
        EXPECT_LE(p.received - previous, 512);
        EXPECT_EQ(p.speed, 1025);  // the clock stands still: no whole second has passed
        previous = p.received;
    }
}

TEST_F(DownloadTest, SpeedFollowsTheDayClockFromTheStart) {
    double now = 100.4;  // the start is taken as second 100
    // The clock gives 100.4 once and 102.0 from then on, so every progress report sees 2 s since
    // the start: 512 / 2 = 256 at the first report and 5000 / 2 = 2500 at the last.
    Cls_DownLoad downloader(nullptr, [&now] {
        const double reading = now;
        now = 102.0;
        return reading;
    });
    Recorder events(downloader);
    downloader.DLFile(Url("/sized"), Q(file_), 5000);
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.front().speed, 256);  // 512 bytes over 2 s
    EXPECT_EQ(events.progress.back().speed, 2500);
}

TEST_F(DownloadTest, FollowsRedirects) {
    Cls_DownLoad downloader;
    EXPECT_EQ(downloader.DLFile(Url("/moved"), Q(file_), 5000), 5000);
    EXPECT_EQ(test::ReadFile(file_), body_);
}

TEST_F(DownloadTest, WithoutContentLengthTheSizeIsZero) {
    Cls_DownLoad downloader;
    Recorder events(downloader);
    // A chunked reply has no Content-Length, so AnnouncedSize stays 0, yet the run still counts as
    // complete because the stream ends with done.
    EXPECT_EQ(downloader.DLFile(Url("/chunked"), Q(file_), 5000), 5000);
    EXPECT_EQ(events.states, (std::vector<int>{1, 2, 3, 4, 9, 6}));
    EXPECT_EQ(test::ReadFile(file_), body_);
    EXPECT_EQ(downloader.AnnouncedSize(), 0);
    EXPECT_TRUE(downloader.Completed());
    for (const Progress& p : events.progress)
        EXPECT_EQ(p.announced, 0);
}

TEST_F(DownloadTest, StopEndsAfterTheFirstChunk) {
    Cls_DownLoad downloader;
    Recorder events(downloader);
    // The stop flag is set before DLFile starts, yet the download still writes and reports one
    // 512-byte chunk before it ends.
    downloader.DLFileStop();  // cancel pressed before the download began
    EXPECT_EQ(downloader.DLFile(Url("/sized"), Q(file_), 5000), 512);
    EXPECT_EQ(events.states, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(events.progress.size(), 1u);
    EXPECT_EQ(test::ReadFile(file_), body_.substr(0, 512));
    EXPECT_FALSE(downloader.Completed());

    // The flag was used up: the next download runs to its end.
    EXPECT_EQ(downloader.DLFile(Url("/sized"), Q(file_), 5000), 5000);
    EXPECT_TRUE(downloader.Completed());
}

TEST_F(DownloadTest, BrokenTransferEndsWithFewerBytesThanAnnounced) {
    Cls_DownLoad downloader;
    Recorder events(downloader);
    // Only 3000 of the 5000 announced bytes arrived, so Completed is false even though the status
    // sequence matches a full download.
    EXPECT_EQ(downloader.DLFile(Url("/broken"), Q(file_), 5000), 3000);
    EXPECT_EQ(events.states, (std::vector<int>{1, 2, 3, 4, 9, 6}));
    EXPECT_EQ(downloader.AnnouncedSize(), 5000);
    EXPECT_EQ(std::filesystem::file_size(file_), 3000u);
    EXPECT_FALSE(downloader.Completed());
}

// Transfers that end early without the announced size telling it, and one past the size limit.
TEST_F(DownloadTest, CutOrOversizedTransferIsNotComplete) {
    for (const char* path : {"/cut-chunked", "/too-large"}) {
        SCOPED_TRACE(path);
        Cls_DownLoad downloader;
        // Neither route delivers more than 3000 bytes: the cut stream never signals its end, and
        // the oversized one announces more than kLargestFile, so neither counts as complete.
        EXPECT_LE(downloader.DLFile(Url(path), Q(file_), 5000), 3000);
        EXPECT_FALSE(downloader.Completed());
    }
}

TEST_F(DownloadTest, AddressThatDoesNotOpenWritesNothing) {
    const QString closedPort =
        QStringLiteral("http://127.0.0.1:%1/x").arg(test::ClosedLoopbackPort());
    // The /missing path has no route on the server, and the other address uses the port
    // ClosedLoopbackPort returns; in both cases no file may be created and no progress sent.
    for (const QString& url : {Url("/missing"), closedPort}) {
        SCOPED_TRACE(url.toStdString());
        Cls_DownLoad downloader;
        Recorder events(downloader);
        EXPECT_EQ(downloader.DLFile(url, Q(file_), 5000), 0);
        EXPECT_EQ(events.states, (std::vector<int>{1, 2, 8, 6}));
        EXPECT_TRUE(events.progress.empty());
        EXPECT_FALSE(std::filesystem::exists(file_));
        EXPECT_FALSE(downloader.Completed());
    }
}

TEST_F(DownloadTest, WindowEventsRunDuringTheTransfer) {
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 10 ms timer fires only through the event loop, so at least five ticks during the transfer
    // of about 150 ms show that DLFile processes events while it waits.
    ticker.start(10);
    Cls_DownLoad downloader;
    EXPECT_EQ(downloader.DLFile(Url("/slow"), Q(file_), 5000), 5000);
    EXPECT_GE(ticks, 5);  // the transfer takes about 150 ms
}

}  // namespace
}  // namespace norla::quillet
