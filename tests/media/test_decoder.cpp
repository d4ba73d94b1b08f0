/*
 * Exercises TFFDecoder on sample media: opening and probing containers, seeking, decoding pictures
 * and copying them into a QImage, finding the last picture, obeying a stop flag, and refusing
 * files with no picture or no media. Each test makes its own decoder, and calls go in order:
 * LoadFile, then an optional Seek, then Decode, then CopyToBitmap. After a failed call, LastErrMsg
 * holds the reason. media() gives the path of a sample file.
 */
#include "media/ff_decoder.h"
#include "media/numbered_frames.h"
#include "media/test_media.h"

#include <QTest>

class TestDecoder : public QObject {
    Q_OBJECT
private slots:
    void probesEveryContainer_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int64_t>("duration"); // microseconds, within 5 %
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("picture");
        // Each row gives the demuxer name list that FFmpeg reports for the container, and a
        // duration that the probe must come close to.
        QTest::newRow("mp4") << "clip_h264.mp4" << int64_t(2000000) << "mov,mp4,m4a,3gp,3g2,mj2"
                             << QSize(320, 240);
        QTest::newRow("webm") << "clip_vp9.webm" << int64_t(1000000) << "matroska,webm"
                              << QSize(320, 240);
        QTest::newRow("avi") << "clip_mpeg4.avi" << int64_t(1000000) << "avi" << QSize(320, 240);
        QTest::newRow("mov") << "clip_prores.mov" << int64_t(1000000) << "mov,mp4,m4a,3gp,3g2,mj2"
                             << QSize(320, 240);
        QTest::newRow("ts") << "clip_mpeg2.ts" << int64_t(1000000) << "mpegts" << QSize(320, 240);
        // A single still has no length, so the tolerance below is zero and only an exact 0 passes.
        QTest::newRow("png") << "still.png" << int64_t(0) << "png_pipe" << QSize(320, 240);
        // The non-ASCII name checks that the path reaches FFmpeg intact and that FileName gives it
        // back unchanged.
        QTest::newRow("non-ASCII name")
            << QString::fromUtf8("Überraschung – è.mp4") << int64_t(2000000)
            << "mov,mp4,m4a,3gp,3g2,mj2" << QSize(320, 240);
    }
    void probesEveryContainer()
    {
        QFETCH(QString, file);
        QFETCH(int64_t, duration);
        QFETCH(QString, format);
        QFETCH(QSize, picture);
        TFFDecoder decoder;
        QVERIFY2(decoder.LoadFile(media(file)), qPrintable(decoder.LastErrMsg()));
        QCOMPARE(decoder.FileName(), media(file));
        QCOMPARE(decoder.FormatName(), format);
        const int64_t length = decoder.FileStreamInfo().Duration;
        // The tolerance is a twentieth of the expected length. For 2000000 µs the probe may be off
        // by up to 100000 µs.
        QVERIFY2(std::llabs(length - duration) <= duration / 20,
                 qPrintable(QString::number(length)));
        // Seeking to the middle with sfBackward and then decoding shows that a picture can be had
        // away from the start.
        QVERIFY(decoder.Seek(length / 2, sfBackward));
        QVERIFY(decoder.Decode(-1));
        QCOMPARE(QSize(decoder.FrameInfo().Width, decoder.FrameInfo().Height), picture);
        QImage bitmap;
        QVERIFY(decoder.CopyToBitmap(bitmap));
        QCOMPARE(bitmap.size(), picture);
        // A non-black centre shows that real picture data was copied, not just a buffer of the
        // right size.
        QVERIFY(bitmap.pixelColor(picture.width() / 2, picture.height() / 2) != QColor(Qt::black));
        decoder.CloseFile();
        // CloseFile forgets the file, so FileName is empty afterwards.
        QVERIFY(decoder.FileName().isEmpty());
    }

    // Copying before any Decode must fail, and must leave the caller's image exactly as it was, in
    // size and in pixels.
    void copyBeforeDecodeLeavesTheBitmapAlone()
    {
        TFFDecoder decoder;
        QVERIFY(decoder.LoadFile(media("clip_h264.mp4")));
        QImage bitmap(7, 5, QImage::Format_RGB32);
        bitmap.fill(Qt::green);
        QVERIFY(!decoder.CopyToBitmap(bitmap));
        QCOMPARE(decoder.LastErrMsg(), QString("picture not ready, please decode first"));
        QCOMPARE(bitmap.size(), QSize(7, 5));
        QCOMPARE(bitmap.pixelColor(0, 0), QColor(Qt::green));
    }

    // A still goes on giving its picture on each Decode, while a video's Decode returns false once
    // the stream is exhausted.
    void aStillKeepsItsPictureAndAVideoEnds()
    {
        TFFDecoder still;
        QVERIFY(still.LoadFile(media("still.jpg")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(still.Decode(-1));

        TFFDecoder video;
        QStringList log;
        video.OnLog = [&](const QString& line) { log.append(line); };
        QVERIFY(video.LoadFile(media("clip_mpeg4.avi")));
        int pictures = 0;
        while (video.Decode(-1))
            ++pictures;
        QCOMPARE(pictures, 25); // one second at 25 frames a second
        // The end of the stream is reported through OnLog, and it is the last line logged.
        QCOMPARE(log.last(), QString("TFFDecoder.Decode() for video: stream eof reached."));
    }

    // The last picture as a loop of Decode gives it, from a place near the end, whatever the
    // distance between key pictures and the reordering.
    void theLastPictureOfEachCodec_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"clip_h264.mp4", "clip_vp9.webm", "clip_mpeg2.ts",
                                 "clip_prores.mov", "halves_hap.mov", "numbered_reordered.mp4"})
            QTest::newRow(file) << QString(file);
    }
    void theLastPictureOfEachCodec()
    {
        QFETCH(QString, file);
        // The reference is made by decoding the whole file and copying every picture, so that the
        // last copy left is the true last picture.
        TFFDecoder whole;
        QVERIFY(whole.LoadFile(media(file)));
        QImage last;
        while (whole.Decode(-1))
            QVERIFY(whole.CopyToBitmap(last));

        TFFDecoder decoder;
        QVERIFY(decoder.LoadFile(media(file)));
        // The seek goes to half a second before the end, clamped at 0 so that a clip shorter than
        // that starts at its beginning.
        const int64_t nearTheEnd = std::max<int64_t>(0, decoder.FileStreamInfo().Duration - 500000);
        QVERIFY(decoder.Seek(nearTheEnd, sfBackward));
        QVERIFY2(decoder.DecodeLastPicture(), qPrintable(decoder.LastErrMsg()));
        QImage found;
        QVERIFY(decoder.CopyToBitmap(found));
        // The two QImages must be equal pixel for pixel.
        QVERIFY(found == last);
        if (file.startsWith("numbered")) // two seconds at 25 a second
            QCOMPARE(readPictureNumber(found), (PictureNumber{5, 49}));
        // Decoding goes on as before after it.
        QVERIFY(decoder.Seek(0, sfBackward));
        QVERIFY(decoder.Decode(-1));
    }

    // Once told to stop, reading ends: a long check can be cancelled within a file.
    void readingStopsWhenTold()
    {
        // The flag is declared before the decoder so that it is destroyed after it, because the
        // decoder is only given its address.
        std::atomic<bool> stop = false;
        TFFDecoder decoder;
        decoder.SetStop(&stop);
        QVERIFY(decoder.LoadFile(media("clip_h264.mp4")));
        QVERIFY(decoder.Decode(-1));
        // The flag is raised only after one successful Decode, so the check is about reading
        // stopping partway through a file.
        stop = true;
        decoder.Seek(0, sfBackward); // may fail as well: reading is what must
        QVERIFY(!decoder.DecodeLastPicture());
        QVERIFY2(decoder.LastErrMsg().contains(avErrorText(AVERROR_EXIT)),
                 qPrintable(decoder.LastErrMsg()));
        // The flag stays raised, so even opening a file fails with the same exit error.
        QVERIFY(!decoder.LoadFile(media("clip_h264.mp4")));
        QVERIFY2(decoder.LastErrMsg().contains(avErrorText(AVERROR_EXIT)),
                 qPrintable(decoder.LastErrMsg()));
    }

    // A sound-only file opens and has a duration, but it gives no picture and leaves the frame
    // width at 0. A file that is not media, or is missing, fails at LoadFile.
    void filesWithoutPicturesOrThatAreNoMedia()
    {
        TFFDecoder decoder;
        QVERIFY(decoder.LoadFile(media("tone.wav")));
        QVERIFY(decoder.FileStreamInfo().Duration > 0);
        QVERIFY(!decoder.Decode(-1));
        QCOMPARE(decoder.FrameInfo().Width, 0);
        QVERIFY(!decoder.LoadFile(media("random.mp4")));
        QVERIFY(!decoder.LoadFile(media("no such file.mp4")));
        QVERIFY(!decoder.LastErrMsg().isEmpty());
    }
};

// Runs without a window: no widget is needed, only decoding and QImage.
QTEST_GUILESS_MAIN(TestDecoder)
#include "test_decoder.moc"
