#pragma once

#include "control/timecode.h"

#include <QList>
#include <cstdint>

struct LTCDecoder;

// A label read from linear timecode, with the sample its frame started at.
struct LtcLabel {
    Timecode timecode;
    int64_t startSample = 0;
    bool reverse = false; // played backward
};

// Linear timecode out of sound samples, with libltc.
class LtcReader {
public:
    LtcReader(int sampleRate, double fps);
    ~LtcReader();
    LtcReader(const LtcReader&) = delete;
    LtcReader& operator=(const LtcReader&) = delete;

    // Mono samples -1..1, numbered on from `firstSample`; the labels read whole in them.
    QList<LtcLabel> write(const float* samples, size_t count, int64_t firstSample);

private:
    LTCDecoder* m_decoder;
};
