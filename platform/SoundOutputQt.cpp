#include "platform/SoundOutput.h"

// The audio device behind SoundOutput::OpenDevice: a Qt Multimedia sink (a
// PulseAudio or PipeWire-pulse server) that pulls the mix. The sink lives on
// a thread of its own with its own event loop, so the device keeps playing
// whatever the thread that opened it is doing.

#include "platform/CallReceiverQt.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat::sound_detail {

namespace {

// A read-only device whose every read is a fresh piece of the mix.
class MixDevice final : public QIODevice {
public:
    MixDevice(std::shared_ptr<Mixer> mixer, int32_t channels) : fMixer(std::move(mixer)), fChannels(channels) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return kChunkBytes + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frameBytes = 2 * fChannels;
        const int32_t frames = static_cast<int32_t>(std::min<qint64>(maxSize, kChunkBytes) / frameBytes);
        if (frames <= 0) {
            return 0;
        }
        fScratch.resize(static_cast<size_t>(frames) * static_cast<size_t>(fChannels));
        MixInto(*fMixer, fScratch.data(), frames);
        // The device's memory may not be aligned for 16-bit values.
        std::memcpy(data, fScratch.data(), fScratch.size() * sizeof(int16_t));
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kChunkBytes = 16384;
    std::shared_ptr<Mixer> fMixer;
    int32_t fChannels;
    std::vector<int16_t> fScratch;
};

class QtDeviceSink final : public DeviceSink {
public:
    QtDeviceSink() { fContext.moveToThread(&fThread); }

    ~QtDeviceSink() override {
        if (fThread.isRunning()) {
            fContext.RunAndWait([this] {
                if (fSink != nullptr) {
                    fSink->stop();
                }
                delete fSink;
                fSink = nullptr;
                delete fDevice;
                fDevice = nullptr;
            });
            fThread.quit();
            fThread.wait();
        }
    }

    // Starts the thread and the sink on it; false when the sink reports an
    // error (no server, the format refused).
    bool Start(std::shared_ptr<Mixer> mixer, const QAudioDevice& device, const QAudioFormat& format) {
        fThread.start();
        bool started = false;
        fContext.RunAndWait([&] {
            fDevice = new MixDevice(mixer, format.channelCount());
            fDevice->open(QIODevice::ReadOnly);
            fSink = new QAudioSink(device, format);
            fSink->start(fDevice);
            started = fSink->error() == QAudio::NoError && fSink->state() != QAudio::StoppedState;
        });
        return started;
    }

private:
    QThread fThread;
    // Lives on fThread: runs the calls there, handed over under its lock.
    ws::CallReceiver fContext;
    QAudioSink* fSink = nullptr;    // created, used and deleted on fThread
    MixDevice* fDevice = nullptr;   // likewise
};

} // namespace

std::unique_ptr<DeviceSink> OpenDeviceSink(std::shared_ptr<Mixer> mixer, const SoundFormat& primary) {
    // Qt Multimedia finds its devices through the application object.
    if (QCoreApplication::instance() == nullptr) {
        return nullptr;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(primary.sampleRate);
    format.setChannelCount(primary.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        return nullptr;
    }
    auto sink = std::make_unique<QtDeviceSink>();
    if (!sink->Start(std::move(mixer), device, format)) {
        return nullptr;
    }
    return sink;
}

} // namespace plat::sound_detail
