/*
 * Wraps a libltc decoder: it is sized by samples per frame, and write() feeds it samples with
 * their position and returns every frame it finished decoding as a label.
 */
#include "control/ltc_reader.h"

#include <ltc.h>

LtcReader::LtcReader(int sampleRate, double fps)
    : m_decoder(ltc_decoder_create(int(sampleRate / fps), 32))
{
}

LtcReader::~LtcReader()
{
    ltc_decoder_free(m_decoder);
}

QList<LtcLabel> LtcReader::write(const float* samples, size_t count, int64_t firstSample)
{
    QList<LtcLabel> labels;
    // libltc only reads the samples (it converts them to 8 bits), whatever its signature says.
    ltc_decoder_write_float(m_decoder, const_cast<float*>(samples), count, ltc_off_t(firstSample));
    LTCFrameExt frame;
    while (ltc_decoder_read(m_decoder, &frame)) {
        SMPTETimecode time;
        ltc_frame_to_time(&time, &frame.ltc, 0);
        labels.append({Timecode{time.hours, time.mins, time.secs, time.frame},
                       int64_t(frame.off_start), frame.reverse != 0});
    }
    return labels;
}
