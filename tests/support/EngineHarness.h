#pragma once
// Shared pieces of the mpv engine tests: test media made with ffmpeg, a recording listener, a
// player area with an engine in it.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/platform/qt/MpvEngine.h"
#include "tests/support/TempDir.h"

namespace norla::test {

// Runs ffmpeg quietly; true when it made the file.
inline bool Ffmpeg(const std::string& arguments, const std::filesystem::path& output) {
    const std::string command =
        "ffmpeg -nostdin -v error -y " + arguments + " '" + output.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(output);
}

// Lavfi test picture and tone of the given length.
inline std::string TestSignal(int seconds) {
    const std::string length = std::to_string(seconds);
    return "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + length +
           " -f lavfi -i sine=frequency=440:duration=" + length +
           " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest";
}

struct WindowEvent {
    int32_t message;
    int32_t buttons;
    int32_t position;
};

class RecordingListener : public MediaEngineListener {
  public:
    void WindowMessage(int32_t message, int32_t first, int32_t second) override {
        Check();
        windowEvents.push_back({message, first, second});
    }
    void StateChanged(int32_t oldState, int32_t newState) override {
        Check();
        EXPECT_EQ(oldState, states.empty() ? 0 : states.back());
        states.push_back(newState);
        if (onState)
            onState(newState);
    }
    void OpenSucceeded() override {
        Check();
        ++opened;
        if (onOpened)
            onOpened();
    }
    void BufferProgress(int32_t percent) override {
        Check();
        buffering.push_back(percent);
    }
    void VideoSizeChanged() override {
        Check();
        ++sizeChanges;
        if (onSizeChanged)
            onSizeChanged();
    }
    void CodecRequest(std::string_view) override { Check(); }
    void HardwareDecodingChanged() override {
        Check();
        if (onHardware)
            onHardware();
    }

    // Every event arrives on the Qt thread.
    void Check() { EXPECT_EQ(QThread::currentThread(), qApp->thread()); }
    bool Reached(int32_t state) const {
        for (int32_t s : states) {
            if (s == state)
                return true;
        }
        return false;
    }

    std::vector<int32_t> states;
    std::vector<int32_t> buffering;
    std::vector<WindowEvent> windowEvents;
    int opened = 0;
    int sizeChanges = 0;
    std::function<void(int32_t)> onState;
    std::function<void()> onOpened;
    std::function<void()> onSizeChanged;
    std::function<void()> onHardware;
};

// A shown player area with an engine drawing into it (no sound device).
class EngineTest : public testing::Test {
  protected:
    void SetUp() override {
        area = std::make_unique<QWidget>();
        area->setGeometry(40, 40, 320, 240);
        area->show();
        engine = std::make_unique<MpvEngine>(MpvEngine::Options{{"ao", "null"}});
        ASSERT_TRUE(engine->Create(area->winId(), 0, 0, 320, 240, &listener));
    }
    // What the picture widget shows now.
    QImage VideoFrame() const { return engine->VideoWidget()->grab().toImage(); }
    void TearDown() override {
        engine.reset();
        area.reset();
    }

    bool WaitForState(int32_t state, int milliseconds) {
        return QTest::qWaitFor([&] { return engine->GetState() == state; }, milliseconds);
    }

    RecordingListener listener;
    std::unique_ptr<QWidget> area;
    std::unique_ptr<MpvEngine> engine;
};

}  // namespace norla::test
