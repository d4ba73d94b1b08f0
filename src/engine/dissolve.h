#pragma once

#include <QtGlobal>
#include <algorithm>

// One channel's dissolve as a value of the time elapsed since it began. A transition time of
// position p lasts p / 2 seconds. A window above half of its target opacity fades out, any
// other fades in; sound that is heard fades out, silent sound comes in. Opacity and volume
// move by their targets' amounts from where they stood, along one curve, and stay in their
// ranges.
class Dissolve {
public:
    static constexpr int TicksPerSecond = 60; // how often the picture takes a new value

    Dissolve() = default;
    // `video` and `audio` are the channel's mix boxes.
    Dissolve(int opacity, int volume, int targetOpacity, int targetVolume, bool video, bool audio,
             int transitionPosition)
        : m_videoOut(video && targetOpacity / 2 < opacity)
        , m_audioOut(audio && volume > 0)
        , m_opacity(opacity)
        , m_volume(volume)
        , m_targetOpacity(targetOpacity)
        , m_targetVolume(targetVolume)
        , m_durationNs(qint64(transitionPosition) * 500000000LL)
    {
    }

    bool videoOut() const { return m_videoOut; }
    bool audioOut() const { return m_audioOut; }
    qint64 durationNs() const { return m_durationNs; }
    bool over(qint64 elapsedNs) const { return elapsedNs >= m_durationNs; }

    // The share of the way gone at this moment: the curve, 0 at the start and 1 at the end.
    double progress(qint64 elapsedNs) const
    {
        if (m_durationNs <= 0)
            return 1;
        return std::clamp(double(elapsedNs) / double(m_durationNs), 0.0, 1.0);
    }
    int opacity(qint64 elapsedNs) const
    {
        return std::clamp(along(m_opacity, m_targetOpacity, m_videoOut, elapsedNs), 0, 255);
    }
    int volume(qint64 elapsedNs) const
    {
        return std::clamp(along(m_volume, m_targetVolume, m_audioOut, elapsedNs), 0, 128);
    }

private:
    int along(int from, int amount, bool out, qint64 elapsedNs) const
    {
        const double moved = amount * progress(elapsedNs);
        return int(out ? from - moved : from + moved);
    }

    bool m_videoOut = false;
    bool m_audioOut = false;
    int m_opacity = 0;
    int m_volume = 0;
    int m_targetOpacity = 0;
    int m_targetVolume = 0;
    qint64 m_durationNs = 0;
};
