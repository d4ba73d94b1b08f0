/*
 * Feeds the incoming timecode into one TimecodeLock from whichever source start names. MTC events
 * are read from the MIDI input's buffer and decoded on this thread. LTC samples are decoded into
 * labels on the capture thread, stamped with their frame's start there, and queued under
 * m_labelsLock. Both queues are drained when a posted taken() runs, which then emits received(),
 * and also whenever at() is asked, so no reading that has already come is left out of the answer.
 */
#include "control/timecode_receiver.h"

#include "control/mtc_output.h"
#include "media/sound_output.h"

TimecodeReceiver::TimecodeReceiver(QObject* parent)
    : QObject(parent)
{
    // The signal only wakes taken; the events themselves are read from the input's buffer in
    // takeMidi.
    connect(&m_midi, &MidiInput::midiInput, this, &TimecodeReceiver::taken);
}

TimecodeReceiver::~TimecodeReceiver()
{
    stop();
}

QStringList TimecodeReceiver::soundInputs()
{
    return SoundOutput::deviceNames(true);
}

std::optional<QString> TimecodeReceiver::start(const TimecodeSettings& settings)
{
    // Starting anew drops the previous source, the lock's timeline and any labels still queued.
    stop();
    m_rate = settings.rate;
    m_lock.setFramesPerSecond(framesPerSecond(settings.rate));
    m_lock.setFreewheelMs(settings.freewheelMs);
    // A fresh decoder, so that pieces of an MTC message from the previous start are not combined
    // with new ones.
    m_decoder = {};
    switch (settings.source) {
    case TimecodeSettings::Source::None:
        return std::nullopt;
    case TimecodeSettings::Source::Mtc: {
        // The port is looked up by its name; a name not in the list gives -1 from indexOf.
        const int port = int(m_midi.deviceNames().indexOf(settings.input));
        return m_midi.open(port, settings.input);
    }
    case TimecodeSettings::Source::Ltc:
        // Only LTC goes on to the capture below; None has already returned without an error and
        // with nothing open.
        break;
    }
    // The reader exists before the capture opens, so the callback finds it on its first block.
    m_reader = std::make_unique<LtcReader>(SoundCapture::SampleRate, framesPerSecond(m_rate));
    return m_capture.open(settings.input, [this](const float* samples, size_t count,
                                                 int64_t firstSample, int64_t lastSampleUs) {
        const QList<LtcLabel> labels = m_reader->write(samples, count, firstSample);
        if (labels.isEmpty())
            return;
        const int64_t lastSample = firstSample + int64_t(count) - 1;
        const std::lock_guard guard(m_labelsLock);
        for (const LtcLabel& label : labels)
            m_labels.append({label, lastSampleUs - (lastSample - label.startSample) * 1000000 /
                                                       m_capture.sampleRate()});
        // Only one queued call waits at a time. takeLabels clears the flag under the same lock, so
        // labels added after its swap post a new call.
        if (!m_labelsPosted) {
            m_labelsPosted = true;
            QMetaObject::invokeMethod(this, &TimecodeReceiver::taken, Qt::QueuedConnection);
        }
    });
}

void TimecodeReceiver::stop()
{
    m_midi.close();
    m_capture.close();
    m_reader.reset();
    m_lock.reset();
    // Labels queued before the close are dropped, so a later start never feeds them to the new
    // timeline.
    const std::lock_guard guard(m_labelsLock);
    m_labels.clear();
}

TimecodeLock::Now TimecodeReceiver::at(int64_t nowUs)
{
    takeMidi();
    takeLabels();
    return m_lock.at(nowUs);
}

void TimecodeReceiver::taken()
{
    const bool midi = takeMidi();
    // takeMidi runs first on its own line, so that both queues are always drained and neither is
    // skipped by short-circuiting.
    if (takeLabels() || midi)
        emit received();
}

bool TimecodeReceiver::takeMidi()
{
    if (!m_midi.isOpen())
        return false;
    const int64_t nowUs = MtcOutput::steadyMicroseconds();
    const auto nowMs = uint32_t(nowUs / 1000);
    bool any = false;
    while (const auto event = m_midi.buffer()->take()) {
        // The difference is taken in 32-bit milliseconds, so it stays right when the counter
        // wraps. With nowMs 5 and an event time of 4294967295 the difference is 6, and atUs is
        // nowUs less 6000.
        const int64_t atUs = nowUs - int64_t(uint32_t(nowMs - event->time)) * 1000;
        if (event->status == 0xF1) {
            const auto reading = m_decoder.quarterFrame(event->data1);
            if (reading && isValid(reading->timecode, m_rate)) {
                m_lock.reading(
                    double(frameCount(reading->timecode, m_rate)) + reading->quarters / 4.0, atUs);
                any = true;
            }
        } else if (event->status == 0xF0) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(event->sysex.constData());
            const auto reading = m_decoder.systemExclusive(bytes, size_t(event->sysex.size()));
            if (reading && isValid(reading->timecode, m_rate)) {
                // A full frame is a locate: the lock believes it at once.
                m_lock.locate(frameCount(reading->timecode, m_rate), atUs);
                any = true;
            }
        }
    }
    return any;
}

bool TimecodeReceiver::takeLabels()
{
    QList<std::pair<LtcLabel, int64_t>> labels;
    {
        const std::lock_guard guard(m_labelsLock);
        // The mutex is held only for the swap; the readings go into the lock outside it.
        labels.swap(m_labels);
        m_labelsPosted = false;
    }
    for (const auto& [label, atUs] : labels)
        if (!label.reverse && isValid(label.timecode, m_rate))
            m_lock.reading(double(frameCount(label.timecode, m_rate)), atUs);
    // True whenever labels came, even if every one was skipped as reversed or invalid.
    return !labels.isEmpty();
}
