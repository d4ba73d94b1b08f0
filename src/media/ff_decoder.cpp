/*
 * Wraps FFmpeg's demuxer and decoder for one open file. LoadFile opens and probes the file, and
 * Seek moves the demuxer and flushes the decoder. Decode and DecodeLastPicture fill m_frame, which
 * FrameInfo, PictureEnd and CopyToBitmap then read. openVideoDecoder opens the video decoder
 * lazily on the first decode and keeps it while the same stream is asked for. m_pictureReady tells
 * whether m_frame holds a picture, and every failure goes through fail(), which records the
 * message and passes it to OnLog.
 */
#include "media/ff_decoder.h"

#include <deque>

namespace {
// Prefix of the messages from the video decoding paths.
const char* const Where = "TFFDecoder.Decode() for video";
}

void TFFDecoder::fail(const QString& message)
{
    m_lastError = message;
    if (OnLog)
        OnLog(message);
}

bool TFFDecoder::LoadFile(const QString& fileName, const QString& formatName)
{
    // Whatever is open is closed first, so a failed load leaves nothing open.
    CloseFile();
    const AVInputFormat* format = nullptr;
    if (!formatName.isEmpty()) {
        format = av_find_input_format(formatName.toLatin1().constData());
        if (!format) {
            fail(QStringLiteral("Unknown input format: %1").arg(formatName));
            return false;
        }
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        fail(QStringLiteral("%1: out of memory").arg(fileName));
        return false;
    }
    // With a stop flag, FFmpeg's blocking reads poll it through the interrupt callback and give up
    // once it is true; the flag must outlive the open file.
    if (m_stop)
        context->interrupt_callback = {
            [](void* stop) { return int(static_cast<const std::atomic<bool>*>(stop)->load()); },
            const_cast<std::atomic<bool>*>(m_stop)};
    const QByteArray path = fileName.toUtf8();
    // On failure avformat_open_input frees the context itself, which is why the context goes to
    // m_format only after success.
    int result = avformat_open_input(&context, path.constData(), format, nullptr);
    if (result < 0) {
        fail(QStringLiteral("%1: %2").arg(fileName, avErrorText(result)));
        return false;
    }
    m_format.reset(context);
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        fail(QStringLiteral("%1: could not find codec parameters").arg(fileName));
        m_format.reset();
        return false;
    }
    m_fileName = fileName;
    return true;
}

TFileStreamInfo TFFDecoder::FileStreamInfo() const
{
    TFileStreamInfo info;
    if (!m_format)
        return info;
    // FFmpeg marks unknown times with AV_NOPTS_VALUE, and they come back here as 0; both values
    // are in AV_TIME_BASE units, microseconds.
    info.StartTime = m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time : 0;
    info.Duration = m_format->duration != AV_NOPTS_VALUE ? m_format->duration : 0;
    info.BitRate = int(m_format->bit_rate);
    return info;
}

QString TFFDecoder::FormatName() const
{
    return m_format ? QString::fromLatin1(m_format->iformat->name) : QString();
}

bool TFFDecoder::HasVideo() const
{
    return m_format &&
           av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
}

bool TFFDecoder::openVideoDecoder(int streamIndex)
{
    // A negative index asks FFmpeg for the best video stream.
    const int index = streamIndex >= 0 ? streamIndex
                                       : av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1,
                                                             -1, nullptr, 0);
    if (m_codec && m_stream == index)
        return true; // the decoder goes on: a new one would lose the pictures referred to
    // This also catches av_find_best_stream's negative error when the file has no video stream.
    if (index < 0 || index >= int(m_format->nb_streams)) {
        fail(QStringLiteral("%1: no video stream.").arg(Where));
        return false;
    }
    AVStream* stream = m_format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    // An unknown codec leaves the context null, so it fails with the same message as an open that
    // goes wrong.
    CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0 ||
        avcodec_open2(context.get(), codec, nullptr) < 0) {
        fail(QStringLiteral("%1: cannot open the decoder.").arg(Where));
        return false;
    }
    m_codec = std::move(context);
    m_stream = index;
    m_frame.reset(av_frame_alloc());
    // A picture alone: once it is decoded, every further Decode has it.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    m_still = stream->nb_frames == 1 ||
              (descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) &&
               QByteArray(m_format->iformat->name).contains("_pipe")) ||
              QByteArray(m_format->iformat->name) == "image2";
    return true;
}

bool TFFDecoder::Seek(int64_t pts, TSeekFlags flags)
{
    if (!m_format)
        return false;
    // The caller's pts counts from the file's start, but av_seek_frame with stream -1 takes the
    // container's own timeline; with a start of 1,400,000 and a pts of 2,000,000 it seeks to
    // 3,400,000.
    const int64_t target = pts + FileStreamInfo().StartTime;
    int avFlags = 0;
    if (flags & sfBackward)
        avFlags |= AVSEEK_FLAG_BACKWARD;
    if (flags & sfAny)
        avFlags |= AVSEEK_FLAG_ANY;
    const int result = av_seek_frame(m_format.get(), -1, target, avFlags);
    // Drops pictures buffered from before the seek, even when the seek itself failed.
    if (m_codec)
        avcodec_flush_buffers(m_codec.get());
    return result >= 0;
}

bool TFFDecoder::Decode(int streamIndex)
{
    if (!m_format || !openVideoDecoder(streamIndex))
        return false;
    // A still is decoded once; later calls return the same picture without reading.
    if (m_still && m_pictureReady)
        return true;
    PacketPtr packet(av_packet_alloc());
    for (;;) {
        // Pictures already held by the decoder are taken first; any other result than a picture or
        // EOF falls through to reading another packet.
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received >= 0) {
            m_pictureReady = true;
            return true;
        }
        if (received == AVERROR_EOF) {
            fail(QStringLiteral("%1: stream eof reached.").arg(Where));
            return false;
        }
        const int read = av_read_frame(m_format.get(), packet.get());
        if (read == AVERROR_EOF) {
            // The receive that follows drains the held pictures and then returns EOF, which ends
            // the loop.
            avcodec_send_packet(m_codec.get(), nullptr); // the decoder gives what it holds
            continue;
        }
        if (read == AVERROR(EAGAIN)) {
            fail(QStringLiteral("%1: no data, please try again.").arg(Where));
            return false;
        }
        if (read < 0) {
            fail(QStringLiteral("%1: unknown error #%2.").arg(Where).arg(read));
            return false;
        }
        // Packets of other streams are discarded; every packet is unreferenced so that the one
        // allocation is reused.
        if (packet->stream_index == m_stream)
            avcodec_send_packet(m_codec.get(), packet.get());
        av_packet_unref(packet.get());
    }
}

bool TFFDecoder::DecodeLastPicture()
{
    // -1 always means the best video stream, so a decoder opened for another stream is replaced
    // here.
    if (!m_format || !openVideoDecoder(-1))
        return false;
    // The last picture shown is among the last packets in decoding order: no more can follow it
    // than a decoder holds back to reorder (16 pictures at most in H.264 and HEVC).
    constexpr size_t Tail = 16;
    std::deque<PacketPtr> tail;
    bool decoded = false;
    FramePtr picture(av_frame_alloc()); // a failed receive empties the frame it is given
    // Each picture the decoder gives replaces the one in m_frame, so after the final drain m_frame
    // holds the last picture shown.
    const auto decode = [&](AVPacket* packet) {
        avcodec_send_packet(m_codec.get(), packet);
        while (avcodec_receive_frame(m_codec.get(), picture.get()) >= 0) {
            av_frame_unref(m_frame.get());
            av_frame_move_ref(m_frame.get(), picture.get());
            decoded = true;
        }
    };
    // Packets that fall out of the window are decoded with non-reference pictures skipped. With 40
    // packets after the last key packet, the first 24 are decoded this way and the last 16 with
    // every picture.
    m_codec->skip_frame = AVDISCARD_NONREF;
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        const int read = av_read_frame(m_format.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            m_codec->skip_frame = AVDISCARD_DEFAULT;
            fail(QStringLiteral("%1: %2.").arg(Where, avErrorText(read)));
            return false;
        }
        if (packet->stream_index != m_stream)
            continue;
        if (packet->flags & AV_PKT_FLAG_KEY) { // nothing before it counts for what follows
            // The window restarts at each key packet, so it only ever holds the last key packet
            // and what follows it.
            tail.clear();
            avcodec_flush_buffers(m_codec.get());
            decoded = false;
        }
        tail.push_back(std::move(packet));
        if (tail.size() > Tail) {
            decode(tail.front().get());
            tail.pop_front();
        }
    }
    // Restored before the tail is decoded, so each of the last packets yields its picture; the
    // read-error path above restores it as well.
    m_codec->skip_frame = AVDISCARD_DEFAULT;
    for (const PacketPtr& packet : tail)
        decode(packet.get());
    // Draining gives up the pictures the decoder held back for reordering, which include the last
    // one shown.
    decode(nullptr);
    avcodec_flush_buffers(m_codec.get()); // ready for the next Seek and Decode
    m_pictureReady = decoded;
    if (!decoded)
        fail(QStringLiteral("%1: no picture at the end of the stream.").arg(Where));
    return decoded;
}

int64_t TFFDecoder::PictureEnd() const
{
    // 0 stands for not known: no picture yet, or a picture without a timestamp.
    if (!m_pictureReady || m_frame->best_effort_timestamp == AV_NOPTS_VALUE)
        return 0;
    const AVRational base = m_format->streams[m_stream]->time_base;
    // The end is the timestamp plus the duration, taken from the stream's time base to
    // microseconds and made relative to the file's start. With a time base of 1/25, a timestamp of
    // 50, a duration of 1 and a start of 0, it is 2,040,000.
    return av_rescale_q(m_frame->best_effort_timestamp + m_frame->pkt_duration, base,
                        AV_TIME_BASE_Q) -
           FileStreamInfo().StartTime;
}

TFrameInfo TFFDecoder::FrameInfo() const
{
    if (!m_pictureReady)
        return {};
    return {m_frame->width, m_frame->height};
}

bool TFFDecoder::CopyToBitmap(QImage& bitmap)
{
    if (!m_pictureReady) {
        fail("picture not ready, please decode first");
        return false;
    }
    const AVFrame* frame = m_frame.get();
    // Converted at the same size, changing only the pixel format. BGRA bytes match Format_RGB32's
    // layout in memory on little-endian machines.
    bitmap = QImage(frame->width, frame->height, QImage::Format_RGB32);
    SwsContextPtr converter(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!converter) {
        // Without a converter for this pixel format, the caller still gets a black image of the
        // right size, along with false.
        bitmap.fill(Qt::black);
        return false;
    }
    // Format_RGB32 is packed, so one plane and its stride are enough.
    uint8_t* planes[1] = {bitmap.bits()};
    const int strides[1] = {int(bitmap.bytesPerLine())};
    sws_scale(converter.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return true;
}

void TFFDecoder::CloseFile()
{
    // Clears everything a file set, so the next LoadFile starts fresh; m_lastError is kept.
    m_codec.reset();
    m_format.reset();
    m_frame.reset();
    m_stream = -1;
    m_pictureReady = false;
    m_still = false;
    m_fileName.clear();
}
