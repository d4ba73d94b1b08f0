#pragma once

#include "control/ltc_reader.h"
#include "control/midi_input.h"
#include "control/midi_timecode.h"
#include "control/timecode_lock.h"
#include "control/timecode_settings.h"
#include "media/sound_capture.h"

#include <QObject>
#include <memory>
#include <mutex>

// The incoming timecode from the source the settings name: MTC from a MIDI input port
// (quarter frames and full frames, each placed at the moment it arrived), or LTC from a sound
// input (each label placed at the sample its frame started at). Both go into one lock.
//
// User-interface thread; the sound input's labels come from its capture thread through a
// queue.
class TimecodeReceiver : public QObject {
    Q_OBJECT
public:
    explicit TimecodeReceiver(QObject* parent = nullptr);
    ~TimecodeReceiver() override;

    // Listens to the source the settings name; the error's text when it cannot.
    std::optional<QString> start(const TimecodeSettings& settings);
    void stop();
    bool isRunning() const { return m_midi.isOpen() || m_capture.isOpen(); }
    // The timecode at this moment (steady clock microseconds), with every reading that came
    // before it taken first: a console busy for a moment never takes a signal for lost.
    TimecodeLock::Now at(int64_t nowUs);

    // What can be listened to: the MIDI input ports and the sound inputs.
    QStringList midiPorts() { return m_midi.deviceNames(); }
    static QStringList soundInputs();

signals:
    // Readings went into the lock.
    void received();

private:
    // Readings that came go into the lock; true when there were any.
    bool takeMidi();
    bool takeLabels();
    void taken();

    TimecodeRate m_rate = TimecodeRate::Fps25;
    TimecodeLock m_lock;
    MidiInput m_midi;
    MtcDecoder m_decoder;
    SoundCapture m_capture;
    std::unique_ptr<LtcReader> m_reader; // used on the capture thread only
    std::mutex m_labelsLock;
    QList<std::pair<LtcLabel, int64_t>> m_labels; // with their frame's start, steady µs
    bool m_labelsPosted = false;
};
