#include "media/playback_session.h"

#include "media/detached_work.h"
#include "media/memory_reserve.h"
#include "media/picture_pacing.h"
#include "media/sound_output.h"
#include "media/thread_rank.h"
#include "media/video_filter_graph.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
constexpr int PictureQueueSize = 3;
constexpr int SoundQueueSize = 9;
constexpr int MaxQueueBytes = 15 * 1024 * 1024;
constexpr int MinPackets = 5;
constexpr double RefreshRate = 0.01;
// How long, at most, the pictures wait for the sound when play begins (seconds).
constexpr double SoundStartWait = 1.0;
// How long after play begins no picture is dropped for lateness (seconds; the wait for the
// sound included).
constexpr double StartWithoutDrops = 2.0;
// Data that ends this much (microseconds) before the file's declared length broke off.
constexpr int64_t BrokenOffMargin = 500000;
// A read of the file that has not returned for this long (seconds) ends the clip there: the
// file does not answer (a network share gone, a disk that hangs).
constexpr double StalledReadLimit = 2.0;
// How long a stop waits for a reading thread stuck in the file.
constexpr std::chrono::milliseconds ReadGiveUp{500};

std::atomic<int> sessionsAlive{0};

// The heap keeps what the players free for their next openings (memory_reserve.h). Set before
// main(), while no other thread has a heap of its own yet; the call also links the settings in.
const bool freedMemoryKept = (keepFreedMemory(), true);

// Sessions let go and being destroyed on threads of their own. An opening waits for them on
// its own thread: the memory of the clip it replaces is freed before it takes any, and serves
// it.
DetachedWork sessionFrees;

double toSeconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? NAN : double(value) * av_q2d(base);
}
} // namespace

PlaybackSession::PlaybackSession(const QString& fileName, const OpenSettings& settings,
                                 LiveSettings& live, VideoSink* sink, Callbacks callbacks)
    : m_fileName(fileName)
    , m_settings(settings)
    , m_live(live)
    , m_callbacks(std::move(callbacks))
    , m_audioClock(m_audio.packets.serialPointer())
    , m_videoClock(m_video.packets.serialPointer())
    , m_externalClock(nullptr)
    , m_presenter(
          sink, live,
          [this](QImage& picture, int64_t pts, bool& update) {
              if (m_callbacks.videoHook) // its times count from the file's start
                  m_callbacks.videoHook(picture, pts - startTime(), update);
          },
          [this](const QString& line) { log(line); })
    , m_reportPositions(!settings.paused)
{
    m_paused = settings.paused;
    m_held = settings.held;
    ++sessionsAlive;
}

PlaybackSession::~PlaybackSession()
{
    stop();
    joinDecoders(); // let go without them
    leaveSound();   // opened, never started
    if (m_readThread.joinable())
        m_readThread.join(); // a session handed to endWhenRead(): its read has to return
    --sessionsAlive;
}

int PlaybackSession::alive()
{
    return sessionsAlive;
}

void PlaybackSession::switchCallbacksOff()
{
    std::lock_guard lock(m_callbackGate);
    m_callbacksOff = true;
}

void PlaybackSession::endWhenRead(std::unique_ptr<PlaybackSession> session)
{
    session->switchCallbacksOff();
    std::thread([ending = std::move(session)]() mutable { ending.reset(); }).detach();
}

void PlaybackSession::letGo(std::unique_ptr<PlaybackSession> session)
{
    if (!session->stopPlaying(false)) {
        endWhenRead(std::move(session));
        return;
    }
    session->leaveSound();
    session->switchCallbacksOff();
    sessionFrees.start([ending = std::move(session)]() mutable { ending.reset(); });
}

void PlaybackSession::joinDecoders()
{
    for (std::thread* thread : {&m_video.thread, &m_audio.thread})
        if (thread->joinable())
            thread->join();
}

void PlaybackSession::leaveSound()
{
    if (m_sound)
        m_sound->leave(this);
    m_sound.reset();
}

void PlaybackSession::log(const QString& line) const
{
    std::lock_guard lock(m_callbackGate);
    if (m_callbacks.log && !m_callbacksOff)
        m_callbacks.log(line);
}

void PlaybackSession::notify(int kind, int64_t value)
{
    std::lock_guard lock(m_callbackGate);
    if (m_callbacks.notify && !m_callbacksOff)
        m_callbacks.notify(kind, value);
}

bool PlaybackSession::open(QString& error)
{
    sessionFrees.waitForAll();
    AVFormatContext* context = nullptr;
    const QByteArray path = m_fileName.toUtf8();
    int result = avformat_open_input(&context, path.constData(), nullptr, nullptr);
    if (result < 0) {
        error = QStringLiteral("%1: %2").arg(m_fileName, avErrorText(result));
        return false;
    }
    m_format.reset(context);
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        error = QStringLiteral("%1: could not find codec parameters").arg(m_fileName);
        return false;
    }
    m_videoStream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_audioStream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, m_videoStream, nullptr, 0);
    if (m_videoStream < 0 && m_audioStream < 0) {
        error = QStringLiteral("Failed to open file '%1' or configure filtergraph").arg(m_fileName);
        return false;
    }
    if (m_videoStream >= 0) {
        if (!m_video.open(m_format.get(), m_videoStream, error))
            return false;
        m_filterGraph = std::make_unique<VideoFilterGraph>(
            m_video.stream->time_base, m_settings.videoFilters, m_settings.deinterlace,
            [this](const QString& line) { log(line); });
    }
    if (m_audioStream >= 0 && !m_audio.open(m_format.get(), m_audioStream, error))
        m_audioStream = -1; // a sound track that cannot be decoded: play the picture alone
    if (m_videoStream >= 0) {
        m_pictures = std::make_unique<FrameQueue>(m_video.packets, PictureQueueSize, true);
        if (context->iformat->flags & AVFMT_TS_DISCONT)
            m_maxFrameDuration = 10.0;
        else
            m_maxFrameDuration = 3600.0;
    }
    if (m_audioStream >= 0)
        m_sounds = std::make_unique<FrameQueue>(m_audio.packets, SoundQueueSize, true);
    if (m_videoStream >= 0 && !m_settings.videoFilters.trimmed().isEmpty() &&
        !checkFilterGraph(error))
        return false;
    if (m_settings.startTime != INT64_MIN) {
        int64_t target = m_settings.startTime;
        if (context->start_time != AV_NOPTS_VALUE)
            target += context->start_time;
        avformat_seek_file(context, -1, INT64_MIN, target, INT64_MAX, 0);
    }
    // A session that plays by itself gets its sound device here, on the opening's thread:
    // opening one takes ~30 ms, which the console's thread, painting the other channel's
    // pictures, would otherwise wait. One opened held gets it when it is started or released.
    if (m_audioStream >= 0 && !m_held) {
        QString notNow;
        openSound(notNow); // when no device can be had now, start() tries again and says why
    }
    return true;
}

SoundOutput::Source PlaybackSession::soundSource()
{
    return {this,
            *m_sounds,
            m_audio.packets,
            m_audioClock,
            m_externalClock,
            m_live,
            m_paused,
            m_abort,
            startTime(),
            m_callbacks.audioHook,
            [this](const QString& line) { log(line); },
            [this] { return soundDone(); }};
}

bool PlaybackSession::openSound(QString& error)
{
    auto sound = std::make_shared<SoundOutput>(soundSource());
    if (!sound->open(m_audio.codec->sample_rate, m_settings.audioChannels, error))
        return false;
    m_live.route.attach(sound);
    std::lock_guard lock(m_control);
    m_sound = std::move(sound);
    m_sound->setPaused(this, m_paused || m_held); // held: silent until its turn
    return true;
}

bool PlaybackSession::shareSound(PlaybackSession& before)
{
    std::lock_guard lock(before.m_control);
    if (!before.m_sound || before.m_sound->channels() != m_settings.audioChannels)
        return false;
    m_sound = before.m_sound;
    m_sound->follow(soundSource());
    return true;
}

bool PlaybackSession::openHeldSound(QString& error)
{
    return soundReady() || openSound(error);
}

bool PlaybackSession::start(QString& error, PlaybackSession* after)
{
    // Following another, it plays from its turn on: its sound when the sound before it has
    // played out, its pictures when the last picture before them has had its time.
    if (after && m_held)
        m_paused = false;
    // Without a sound device the picture still plays. A session opened held tries again when
    // it is released (a driver with a single device frees it when the last opening stops).
    const bool shared = after && m_audioStream >= 0 && m_held && shareSound(*after);
    if (m_audioStream >= 0 && !shared && !soundReady() && !openSound(error) && !m_held) {
        log(error);
        m_audioStream = -1;
        m_sounds.reset();
    }
    m_externalClock.set(NAN, -1);
    m_externalClock.setSpeed(m_live.playbackSpeed);
    // Opened paused, the clocks stand still until play begins: the pictures of a clip
    // without sound follow the external clock, which must not run on while the clip is cued.
    for (MediaClock* clock : {&m_videoClock, &m_audioClock, &m_externalClock})
        clock->setPaused(m_paused);
    for (StreamDecoder* decoder : {&m_video, &m_audio})
        if (decoder->codec)
            decoder->packets.start();
    if (m_videoStream >= 0)
        m_video.thread = std::thread(&PlaybackSession::videoDecodeLoop, this);
    if (m_audioStream >= 0)
        m_audio.thread = std::thread(&PlaybackSession::audioDecodeLoop, this);
    m_readThread = std::thread([this] {
        nameThisThread("read");
        readLoop();
        std::lock_guard lock(m_control);
        m_readEnded = true;
        m_wake.notify_all();
    });
    m_playbackThread = std::thread(&PlaybackSession::playbackLoop, this);
    m_started = true;
    if (after && m_held)
        after->setSuccessor(this);
    return true;
}

bool PlaybackSession::stopPlaying(bool waitForDecoders)
{
    if (!m_started.exchange(false))
        return true;
    m_abort = true;
    m_video.packets.abort();
    m_audio.packets.abort();
    for (FrameQueue* queue : {m_pictures.get(), m_sounds.get()})
        if (queue)
            queue->wake();
    m_wake.notify_all();
    if (waitForDecoders)
        joinDecoders();
    m_playbackThread.join();
    // After it: the playback thread pauses the device after a step, and the sound thread
    // reads the queues until this session leaves the device (closed with its last session).
    leaveSound();
    std::unique_lock lock(m_control);
    const bool readEnded = m_wake.wait_for(lock, ReadGiveUp, [this] { return m_readEnded; });
    lock.unlock();
    if (!readEnded) {
        log(QStringLiteral("%1: the file does not answer; its reading ends when it does")
                .arg(m_fileName));
        return false;
    }
    m_readThread.join();
    return true;
}

int64_t PlaybackSession::startTime() const
{
    return m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time : 0;
}

int64_t PlaybackSession::duration() const
{
    return m_format && m_format->duration != AV_NOPTS_VALUE ? m_format->duration : 0;
}

int PlaybackSession::frameWidth() const
{
    return m_videoStream >= 0 ? m_video.codec->width : -1;
}

int PlaybackSession::frameHeight() const
{
    return m_videoStream >= 0 ? m_video.codec->height : -1;
}

double PlaybackSession::displayAspect() const
{
    if (m_videoStream < 0 || frameHeight() <= 0)
        return 0;
    const AVRational sar = m_format->streams[m_videoStream]->codecpar->sample_aspect_ratio;
    const double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    return frameWidth() * pixel / frameHeight();
}

QString PlaybackSession::formatName() const
{
    return m_format ? QString::fromLatin1(m_format->iformat->name) : QString();
}

// ---- Reading ----

void PlaybackSession::readLoop()
{
    PacketPtr packet(av_packet_alloc());
    bool endQueued = false;
    const int64_t start = startTime();
    bool breakReported = false; // once per opening
    // A call that waits on the file: how long it waits shows in m_readingSince.
    const auto fromFile = [this](const auto& call) {
        m_readingSince = MediaClock::now();
        const int result = call();
        m_readingSince = 0;
        return result;
    };
    while (!m_abort && !m_stalled) {
        bool seeking = false;
        int seeksAsked = 0;
        int64_t seekTarget = 0;
        TSeekFlags seekFlags = 0;
        {
            std::unique_lock lock(m_control);
            seeksAsked = m_seeksAsked;
            seeking = seeksAsked != m_seeksDone;
            seekTarget = m_seekTarget;
            seekFlags = m_seekFlags;
        }
        if (seeking) {
            // Not under m_control: a seek in a file that does not answer must not hold the
            // threads that ask.
            const int64_t target = seekTarget + start;
            const int result = fromFile([&] {
                return avformat_seek_file(m_format.get(), -1, INT64_MIN, target, INT64_MAX,
                                          seekFlags & sfBackward ? AVSEEK_FLAG_BACKWARD : 0);
            });
            if (m_abort || m_stalled)
                break;
            if (result < 0)
                log(QStringLiteral("%1: error while seeking").arg(m_fileName));
            std::unique_lock lock(m_control);
            m_reached = seekTarget;
            for (StreamDecoder* decoder : {&m_video, &m_audio})
                if (decoder->codec)
                    decoder->packets.flush();
            const bool exact = seekFlags & sfExact;
            m_exactTarget = double(target) / 1e6;
            m_exactVideoSerial = exact ? m_video.packets.serial() : -1;
            m_exactAudioSerial = exact ? m_audio.packets.serial() : -1;
            m_externalClock.set(double(seekTarget) / 1e6, 0);
            m_eof = false;
            endQueued = false;
            m_seeksDone = seeksAsked; // the playback thread may report the end again
            if (m_paused)
                m_forceRefresh = true; // show the picture of the new place
        }
        const bool queuesFull = m_video.packets.bytes() + m_audio.packets.bytes() > MaxQueueBytes ||
                                ((m_videoStream < 0 || m_video.packets.count() > MinPackets) &&
                                 (m_audioStream < 0 || m_audio.packets.count() > MinPackets));
        if (queuesFull || (m_eof && endQueued)) {
            std::unique_lock lock(m_control);
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        const int result = fromFile([&] { return av_read_frame(m_format.get(), packet.get()); });
        if (m_abort || m_stalled) {
            av_packet_unref(packet.get());
            break;
        }
        if (result < 0) {
            // The end of the input, or a read error, which ends it the same way.
            const bool ended = result == AVERROR_EOF || avio_feof(m_format->pb) ||
                               (m_format->pb && m_format->pb->error);
            if (ended && !m_eof) {
                if (!breakReported && brokenOff(m_reached, result)) {
                    breakReported = true;
                    notify(3, m_reached);
                }
                queueEnd();
                endQueued = true;
            }
            std::unique_lock lock(m_control);
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        if ((packet->stream_index == m_videoStream || packet->stream_index == m_audioStream) &&
            packet->pts != AV_NOPTS_VALUE) {
            const AVRational base = m_format->streams[packet->stream_index]->time_base;
            m_reached = std::max<int64_t>(
                m_reached,
                av_rescale_q(packet->pts + packet->duration, base, AV_TIME_BASE_Q) - start);
        }
        if (packet->stream_index == m_videoStream &&
            !(m_video.stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            m_video.packets.put(packet.get());
        else if (packet->stream_index == m_audioStream)
            m_audio.packets.put(packet.get());
        else
            av_packet_unref(packet.get());
    }
}

bool PlaybackSession::brokenOff(int64_t reached, int readResult) const
{
    const AVIOContext* io = m_format->pb;
    if (io && io->error < 0 && io->error != AVERROR_EOF) {
        log(QStringLiteral("%1: read error: %2").arg(m_fileName, avErrorText(io->error)));
        return true;
    }
    // The data ends before the length the file declares (a length guessed from the bit rate
    // says nothing).
    const int64_t length = duration();
    if (length <= 0 || m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
        reached >= length - BrokenOffMargin)
        return false;
    log(QStringLiteral("%1: the data ends at %2 s of %3 s (%4)")
            .arg(m_fileName)
            .arg(double(reached) / 1e6, 0, 'f', 2)
            .arg(double(length) / 1e6, 0, 'f', 2)
            .arg(avErrorText(readResult)));
    return true;
}

// ---- Decoding ----

FramePtr PlaybackSession::streamPicture() const
{
    const AVCodecParameters* parameters = m_video.stream->codecpar;
    if (parameters->format < 0 || parameters->width <= 0 || parameters->height <= 0)
        return nullptr; // known only once decoded
    FramePtr frame(av_frame_alloc());
    frame->width = parameters->width;
    frame->height = parameters->height;
    frame->format = parameters->format;
    frame->sample_aspect_ratio = parameters->sample_aspect_ratio;
    return frame;
}

bool PlaybackSession::checkFilterGraph(QString& error)
{
    // Built once on the stream's own picture size and format, as the first picture will
    // build it, so that a filter text FFmpeg refuses fails the opening instead of leaving
    // the picture out.
    const FramePtr frame = streamPicture();
    if (!frame)
        return true;
    QString detail;
    if (m_filterGraph->build(frame.get(), detail))
        return true;
    log(detail);
    error = QStringLiteral("Failed to open file '%1' or configure filtergraph").arg(m_fileName);
    return false;
}

bool PlaybackSession::checkFilters(const QString& filters, bool deinterlace, QString& error) const
{
    if (m_videoStream < 0)
        return true;
    const FramePtr frame = streamPicture();
    if (!frame)
        return true;
    return m_filterGraph->check(frame.get(), filters, deinterlace, error);
}

bool PlaybackSession::changeFilters(const QString& filters, bool deinterlace)
{
    if (!m_filterGraph)
        return false;
    int serial = 0;
    {
        // A seek not carried out yet (a loop going back to its start) brings new pictures, of
        // the next serial, even when those of this one are all decoded.
        std::lock_guard lock(m_control);
        serial = m_video.packets.serial() + (m_seeksAsked != m_seeksDone ? 1 : 0);
    }
    return m_filterGraph->change(filters, deinterlace, serial);
}

void PlaybackSession::videoDecodeLoop()
{
    runAsWorkAhead("video decode");
    FramePtr decoded(av_frame_alloc());
    std::vector<FramePtr> filtered;
    const AVRational rate = av_guess_frame_rate(m_format.get(), m_video.stream, nullptr);
    // The last picture an exact seek left out: shown after all when the stream ends before
    // the time asked (a re-opening at the very end of a clip).
    FramePtr leftOut(av_frame_alloc());
    int leftOutSerial = -1;
    // The last picture given to the filters: through new ones again when they come after the
    // stream's end.
    FramePtr lastSource(av_frame_alloc());
    for (;;) {
        const int got = m_video.decode(decoded.get());
        if (got < 0)
            break;
        if (got == 0) {
            const bool changed = m_filterGraph->decodingEnded(m_video.packetSerial);
            if (leftOutSerial == m_video.packetSerial && leftOut->buf[0])
                av_frame_move_ref(decoded.get(), leftOut.get());
            else if (changed && lastSource->buf[0])
                av_frame_ref(decoded.get(), lastSource.get()); // again, through the new filters
            else
                continue;
        } else if (m_video.packetSerial == m_exactVideoSerial &&
                   toSeconds(decoded->best_effort_timestamp, m_video.stream->time_base) +
                           (rate.num > 0 ? 0.5 * rate.den / rate.num : 0) <
                       m_exactTarget) {
            // After an exact seek, the pictures before the time asked are decoded only.
            av_frame_unref(leftOut.get());
            av_frame_move_ref(leftOut.get(), decoded.get());
            leftOutSerial = m_video.packetSerial;
            continue;
        }
        av_frame_unref(leftOut.get());
        // The filters time the picture by its pts (a turning angle, a filter that makes new
        // pictures): the decoder's best guess, which is also the time the picture is shown at.
        decoded->pts = decoded->best_effort_timestamp;
        av_frame_unref(lastSource.get());
        av_frame_ref(lastSource.get(), decoded.get());
        if (!m_filterGraph->prepare(decoded.get()))
            break;
        const int serial = m_video.packetSerial;
        AVRational base{};
        uint64_t version = 0;
        filtered.clear();
        if (!m_filterGraph->filter(decoded.get(), filtered, base, version))
            continue;
        for (FramePtr& picture : filtered) {
            DecodedFrame* slot = m_pictures->peekWritable();
            if (!slot)
                return;
            slot->pts = toSeconds(picture->pts, base);
            slot->duration = rate.num && rate.den ? av_q2d({rate.den, rate.num}) : 0;
            slot->serial = serial;
            slot->position = -1;
            slot->filterVersion = version;
            av_frame_move_ref(slot->frame, picture.get());
            av_frame_ref(slot->source, lastSource.get());
            m_pictures->push();
        }
    }
}

void PlaybackSession::audioDecodeLoop()
{
    nameThisThread("sound decode");
    FramePtr frame(av_frame_alloc());
    for (;;) {
        const int got = m_audio.decode(frame.get());
        if (got < 0)
            break;
        if (got == 0)
            continue;
        const double pts = toSeconds(frame->pts, m_audio.stream->time_base);
        const double duration = double(frame->nb_samples) / frame->sample_rate;
        if (m_audio.packetSerial == m_exactAudioSerial && pts + duration <= m_exactTarget) {
            av_frame_unref(frame.get()); // before the time an exact seek asked for
            continue;
        }
        DecodedFrame* slot = m_sounds->peekWritable();
        if (!slot)
            break;
        slot->pts = pts;
        slot->duration = duration;
        slot->serial = m_audio.packetSerial;
        av_frame_move_ref(slot->frame, frame.get());
        m_sounds->push();
    }
}

// ---- Playback ----

int PlaybackSession::masterSync() const
{
    const int wanted = m_live.syncType;
    if (wanted == stVideo)
        return m_videoStream >= 0 ? stVideo : stAudio;
    if (wanted == stAudio)
        return m_audioStream >= 0 ? stAudio : stExternal;
    return stExternal;
}

double PlaybackSession::masterClock() const
{
    switch (masterSync()) {
    case stVideo:
        return m_videoClock.get();
    case stAudio:
        return m_audioClock.get();
    default:
        return m_externalClock.get();
    }
}

double PlaybackSession::frameDuration(const DecodedFrame& frame, const DecodedFrame& next) const
{
    if (frame.serial != next.serial)
        return 0.0;
    const double duration = next.pts - frame.pts;
    if (std::isnan(duration) || duration <= 0 || duration > m_maxFrameDuration)
        return frame.duration;
    return duration;
}

double PlaybackSession::pictureDelay(double duration) const
{
    if (masterSync() == stVideo)
        return duration;
    return PicturePacing::pictureDelay(duration, m_videoClock.get() - masterClock(),
                                       m_maxFrameDuration);
}

bool PlaybackSession::mayDropLatePicture(const DecodedFrame& frame) const
{
    // The pictures are the clock: the time alone decides.
    if (masterSync() == stVideo)
        return true;
    return PicturePacing::mayDropLatePicture(masterClock() - frame.pts);
}

void PlaybackSession::reportPosition(double seconds, bool force)
{
    if (std::isnan(seconds))
        return;
    const int64_t start = startTime();
    int64_t position = int64_t(std::llround(seconds * 1e6)) - start;
    const int64_t length = duration();
    if (length > 0 && position >= length) {
        position = length;
        if (!m_clamped) { // the exact duration is reported once
            m_clamped = true;
            m_lastReported = INT64_MIN;
        }
    }
    position = std::max<int64_t>(position, 0);
    m_currentPts = position;
    if (!m_reportPositions)
        return;
    if (force || m_lastReported == INT64_MIN ||
        std::llabs(position - m_lastReported) > m_live.positionInterval) {
        m_lastReported = position;
        notify(1, position);
    }
}

void PlaybackSession::checkStalledRead()
{
    const double since = m_readingSince;
    if (m_stalled || m_eof || since == 0 || MediaClock::now() - since < StalledReadLimit)
        return;
    // The reader stops reading when its read returns; the end goes to the decoders from here,
    // and the clip ends as a file that broke off.
    m_stalled = true;
    log(QStringLiteral("%1: the file has not answered for %2 s")
            .arg(m_fileName)
            .arg(StalledReadLimit, 0, 'f', 0));
    notify(3, m_reached);
    queueEnd();
}

void PlaybackSession::queueEnd()
{
    if (m_videoStream >= 0)
        m_video.packets.putEnd(m_videoStream);
    if (m_audioStream >= 0)
        m_audio.packets.putEnd(m_audioStream);
    m_eof = true;
}

bool PlaybackSession::videoDone() const
{
    return m_videoStream < 0 ||
           (m_video.finishedSerial == m_video.packets.serial() && m_pictures->remaining() == 0);
}

bool PlaybackSession::soundDone() const
{
    return m_audioStream < 0 ||
           (m_audio.finishedSerial == m_audio.packets.serial() && m_sounds->remaining() == 0);
}

void PlaybackSession::setSuccessor(PlaybackSession* next)
{
    std::lock_guard lock(m_control);
    m_successor = next;
}

void PlaybackSession::handOverAtEnd()
{
    if (!m_eof || m_paused || !videoDone() || (m_videoStream < 0 && !soundDone()))
        return;
    std::lock_guard lock(m_control);
    if (!m_successor)
        return;
    // The last picture keeps its time, then the next one comes: one ordinary step (from
    // when it was shown, if it came late).
    double at = MediaClock::now();
    if (m_videoStream >= 0 && m_firstPictureShown)
        at = std::max(m_frameTimer, m_shownAt) + m_pictures->peekLast()->duration;
    std::exchange(m_successor, nullptr)->followAt(at);
    m_presenter.leaveSink();
}

void PlaybackSession::followAt(double at)
{
    std::lock_guard lock(m_control);
    if (!m_held)
        return;
    m_followAt = at;
    m_turnAt = at;
    m_turnComing = true;
    m_wake.notify_all();
}

void PlaybackSession::returnToScreen()
{
    m_presenter.returnToSink();
    m_redrawLast = true;
    m_wake.notify_all();
}

void PlaybackSession::takeTurnWhenDue(double& remaining)
{
    std::lock_guard lock(m_control);
    if (!m_held || m_followAt == 0)
        return;
    const double wait = m_followAt - MediaClock::now();
    if (wait > 0) {
        remaining = std::min(remaining, wait);
        return;
    }
    m_held = false;
    m_followedOn = true;
    if (m_videoStream < 0)
        m_turnComing = false; // no picture to wait for
    setPausedLocked(false);
}

bool PlaybackSession::turnComing() const
{
    // A first picture that does not come within a second is not waited for.
    return m_turnComing && MediaClock::now() < m_turnAt + 1.0;
}

void PlaybackSession::checkEnd()
{
    // Only play reaches an end: a still or a last picture shown while cued ends when played.
    if (!m_eof || m_endReported || m_paused)
        return;
    if (!videoDone() || !soundDone())
        return;
    m_endReported = true;
    if (duration() > 0 && m_reportPositions) {
        m_currentPts = duration();
        if (m_lastReported != duration())
            notify(1, duration());
        m_lastReported = duration();
        m_clamped = true;
    }
    notify(2, psEnd);
}

void PlaybackSession::refreshVideo(double& remaining)
{
    bool paused = false;
    {
        std::lock_guard lock(m_control);
        m_frameTimer += std::exchange(m_pausedFor, 0.0);
        paused = m_paused;
        if (m_held && m_firstPictureReady)
            return;
    }
    if (m_held) {
        // Opened ahead: its first picture waits for its turn, ready to be shown.
        if (m_pictures->remaining() > 0) {
            const DecodedFrame* first = m_pictures->peek();
            if (first->serial == m_video.packets.serial()) {
                m_presenter.prepare(first->frame, first->pts);
                m_firstPictureReady = true;
            }
        }
        return;
    }
    if (m_filtersChanged.exchange(false) && paused && m_firstPictureShown) {
        // A paused picture shows the command's effect: itself through the changed filters,
        // or, where they cannot take it again, the next picture.
        DecodedFrame* shown = m_pictures->peekLast();
        if (shown->filterVersion != m_filterGraph->version()) {
            if (refilter(*shown)) {
                m_presenter.present(shown->frame, shown->pts, shown->source);
                return;
            }
            m_forceRefresh = true;
        }
    }
    for (;;) {
        if (m_pictures->remaining() == 0) {
            // Nothing new to show (a still, a held last picture): a refresh asked for shows
            // the last picture again, through the hook and at the surface's new size.
            if (m_firstPictureShown && m_redrawLast.exchange(false)) {
                const DecodedFrame* last = m_pictures->peekLast();
                if (last->frame && last->frame->width > 0)
                    m_presenter.present(last->frame, last->pts, last->source);
            }
            return;
        }
        DecodedFrame* last = m_pictures->peekLast();
        DecodedFrame* frame = m_pictures->peek();
        if (frame->serial != m_video.packets.serial()) {
            m_pictures->next();
            continue;
        }
        // Made before a command: shown with it.
        if (frame->filterVersion != m_filterGraph->version())
            refilter(*frame);
        const bool newPlace = last->serial != frame->serial; // an opening, a seek
        if (newPlace)
            m_frameTimer = MediaClock::now();
        const bool showNow = m_forceRefresh.exchange(false) || !m_firstPictureShown;
        if (paused && !showNow && m_steps == 0)
            return;
        const double time = MediaClock::now();
        if (m_playingSince == 0 && !paused)
            m_playingSince = time;
        // In the first moments of play the pictures after the first wait until the sound is
        // heard: a sound device that starts late would leave the picture ahead, which would
        // then crawl at half speed until the sound caught up.
        if (!showNow && m_steps == 0 && masterSync() == stAudio && std::isnan(m_audioClock.get()) &&
            m_playingSince > 0 && time - m_playingSince < SoundStartWait) {
            m_frameTimer = time;
            remaining = std::min(remaining, RefreshRate);
            return;
        }
        const double delay = pictureDelay(frameDuration(*last, *frame));
        if (!showNow && time < m_frameTimer + delay) {
            remaining = std::min(m_frameTimer + delay - time, remaining);
            return;
        }
        m_frameTimer += delay;
        if (delay > 0 && time - m_frameTimer > PicturePacing::SyncThresholdMax)
            m_frameTimer = time;
        if (!std::isnan(frame->pts)) {
            m_videoClock.set(frame->pts, frame->serial);
            // A new place starts the external clock at its first picture, not at the time
            // asked: a seek lands on the key picture before it, and a clip without sound
            // would race from there to the time asked.
            if (newPlace)
                m_externalClock.set(frame->pts, 0);
        }
        m_externalClock.syncTo(m_videoClock, MediaClock::NoSyncThreshold);
        // A late picture is dropped to keep up, except when play begins: there it is late
        // because the decoders are starting, and showing the next pictures without waiting
        // catches up within a few pictures, with none missing. What lateness is left when
        // that time ends is forgiven once (the sound sync corrects the rest): it is the
        // start's, and counting it against the next pictures would drop several at once.
        // Nor is a picture dropped that is only a little behind the sound, as after a busy
        // moment: it and the next are shown without waiting until they have caught up.
        const bool mayDrop = m_playingSince > 0 && time - m_playingSince > StartWithoutDrops;
        if (mayDrop && !std::exchange(m_dropsAllowed, true))
            m_frameTimer = std::max(m_frameTimer, time);
        if (!showNow && m_steps == 0 && m_pictures->remaining() > 1 && mayDrop &&
            mayDropLatePicture(*frame)) {
            DecodedFrame* next = m_pictures->peekNext();
            if (time > m_frameTimer + frameDuration(*frame, *next)) {
                m_pictures->next(); // late: dropped
                ++m_dropped;
                continue;
            }
        }
        m_presenter.present(frame->frame, frame->pts, frame->source);
        m_shownAt = MediaClock::now();
        const bool wasFirst = !m_firstPictureShown;
        m_firstPictureShown = true;
        m_turnComing = false;
        m_pictures->next();
        if (paused && wasFirst && m_settings.paused) {
            // Sought to an exact picture before the first was shown (a put-back): that place
            // is reported, as a seek while paused reports it. Otherwise not yet: this only
            // sets CurrentPTS.
            if (frame->serial == m_exactVideoSerial)
                m_reportPositions = true;
            reportPosition(frame->pts, false);
            notify(2, psPause); // opened paused: the first picture is on screen
            return;
        }
        if (paused && showNow && m_steps == 0)
            m_reportPositions = true; // sought while paused: the new place is reported
        reportPosition(frame->pts, false);
        if (m_steps > 0) { // one picture a step, then paused again (not reported)
            std::lock_guard lock(m_control);
            if (--m_steps == 0)
                setPausedLocked(true);
        }
        return;
    }
}

bool PlaybackSession::refilter(DecodedFrame& picture)
{
    FramePtr filtered(av_frame_alloc());
    const uint64_t version = m_filterGraph->version();
    if (!picture.source->buf[0] ||
        !m_filterGraph->refilter(picture.source, filtered.get(), picture.filterVersion)) {
        picture.filterVersion = version; // shown as it is: not tried again
        return false;
    }
    av_frame_unref(picture.frame);
    av_frame_move_ref(picture.frame, filtered.get());
    return true;
}

void PlaybackSession::playbackLoop()
{
    nameThisThread("playback");
    notify(2, psPlay);
    if (m_videoStream < 0 && m_settings.paused)
        notify(2, psPause); // sound alone has no first picture to wait for
    m_frameTimer = MediaClock::now();
    try {
        while (!m_abort) {
            if (const int seeks = m_seeksDone; seeks != m_seeksSeen) {
                m_seeksSeen = seeks;
                m_clamped = false;
                // Sent back from its end (a loop, "PLAY" at the end), the clip plays again.
                if (std::exchange(m_endReported, false) && !m_paused)
                    notify(2, psPlay);
            }
            double remaining = RefreshRate;
            takeTurnWhenDue(remaining);
            if (m_videoStream >= 0) {
                refreshVideo(remaining);
            } else if (!m_paused && !m_endReported) {
                reportPosition(m_audioClock.get(), false); // sound alone: its clock
            }
            checkStalledRead();
            handOverAtEnd();
            checkEnd();
            std::unique_lock lock(m_control);
            m_wake.wait_for(lock, std::chrono::microseconds(int64_t(remaining * 1e6)));
        }
    } catch (const std::exception& error) {
        // The playback ends as if stopped; the other threads end with the session.
        log(QStringLiteral("PlayThread Exception: %1").arg(QString::fromUtf8(error.what())));
    }
    notify(2, psStop);
}

// ---- Requests of the user-interface thread ----

void PlaybackSession::setPaused(bool pausing)
{
    std::lock_guard lock(m_control);
    setPausedLocked(pausing);
}

void PlaybackSession::release(bool paused)
{
    std::lock_guard lock(m_control);
    m_wake.notify_all();
    // Following on, its turn has been set: playing, it keeps it.
    if (m_held && m_followAt > 0 && !paused)
        return;
    if (m_held.exchange(false) || paused)
        setPausedLocked(paused);
}

void PlaybackSession::setPausedLocked(bool pausing)
{
    if (!pausing) {
        // The picture timer skips the time spent paused; before the first picture (a resume
        // right after a paused open) there is nothing to skip.
        const double updated = m_videoClock.lastUpdated();
        if (updated > 0)
            m_pausedFor += MediaClock::now() - updated;
        m_reportPositions = true;
    }
    m_videoClock.setPaused(pausing);
    m_audioClock.setPaused(pausing);
    m_externalClock.setPaused(pausing);
    m_paused = pausing;
    if (m_sound)
        m_sound->setPaused(this, pausing);
    m_wake.notify_all();
}

void PlaybackSession::stepToNextFrame()
{
    // Counted, and with the resume under the same lock: a step asked for while the last one
    // is still being shown is one more picture, not lost.
    std::lock_guard lock(m_control);
    ++m_steps;
    if (m_paused)
        setPausedLocked(false);
}

void PlaybackSession::seek(int64_t microseconds, TSeekFlags flags)
{
    std::lock_guard lock(m_control);
    m_seekTarget = microseconds;
    m_seekFlags = flags;
    ++m_seeksAsked;
    m_wake.notify_all();
}

void PlaybackSession::setSpeed(double speed)
{
    m_externalClock.setSpeed(speed);
}

bool PlaybackSession::sendFilterCommand(const QString& target, const QString& command,
                                        const QString& argument, int flags)
{
    if (!m_filterGraph) // no picture, no graph
        return false;
    if (!m_filterGraph->sendCommand(target, command, argument, flags))
        return false;
    // The playback thread puts the waiting pictures through the changed filters, or, paused,
    // the picture on screen.
    m_filtersChanged = true;
    m_wake.notify_all();
    return true;
}

QImage PlaybackSession::currentFrame(const QSize& size)
{
    return m_presenter.currentFrame(size);
}

QImage PlaybackSession::currentSourceFrame(const QSize& size)
{
    return m_presenter.currentSourceFrame(size);
}
