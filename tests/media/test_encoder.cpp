/*
 * Exercises TFFEncoder. A task is added with AddTask, which returns its index or -1 and sets
 * LastErrMsg. Its output is set with SetOutput and the run begins with Start. Results come through
 * the OnTerminate, OnProgress and OnPreviewBitmap callbacks, which EncoderProbe records. A run
 * reports an end for its task and then an end with TaskIndex -1. The encoder stays Working,
 * refusing changes, until ClearTasks. Inputs come from sample files, FFmpeg lavfi sources,
 * TestCameras, or a TFrameInputAdapter whose callback fills each picture. Outputs are read back
 * with TFFDecoder or by inspecting Arguments.
 */
#include "media/ff_decoder.h"
#include "media/ff_encoder.h"
#include "media/frame_input.h"
#include "media/recording_sink.h"
#include "media/test_media.h"
#include "support/test_cameras.h"

#include <QElapsedTimer>

#include <QTemporaryDir>
#include <QTest>

namespace {
// What an encoder reported, in order.
struct EncoderProbe {
    // The end reports in the order they came: each task's end, and finally the run's end with
    // TaskIndex -1.
    QList<TTerminateInfo> ends;
    int progress = 0;
    int frames = 0; // pictures encoded, as last reported
    explicit EncoderProbe(TFFEncoder& encoder)
    {
        // Both callbacks capture this, so the probe must stay where it is for as long as the
        // encoder can call them.
        encoder.OnTerminate = [this](TFFEncoder*, const TTerminateInfo& info) {
            ends.append(info);
        };
        encoder.OnProgress = [this](TFFEncoder*, const TProgressInfo& info) {
            ++progress;
            frames = info.FrameNumber;
        };
    }
    // The run is over only once the last report carries TaskIndex -1. A task's own end is not
    // enough.
    bool runEnded() const { return !ends.isEmpty() && ends.last().TaskIndex == -1; }
};

TInputOptions input(const QString& options = {})
{
    TInputOptions result;
    result.Options = options;
    return result;
}

TOutputOptions output(const QString& options)
{
    TOutputOptions result;
    result.Options = options;
    return result;
}

// This input option makes the task's name a lavfi filter description instead of a file.
const QString Lavfi = "-f lavfi";
// One second of test pattern at 25 a second, so 25 pictures of 320x240.
const QString ShortPicture = "testsrc2=size=320x240:rate=25:duration=1";
} // namespace

class TestEncoder : public QObject {
    Q_OBJECT
private slots:
    void aTaskConvertsAFileAndEndsTheRunLast()
    {
        QTemporaryDir dir;
        TFFEncoder encoder;
        encoder.setProgressInterval(100);
        EncoderProbe probe(encoder);
        // The first task gets index 0, and SetOutput on it returns 0 when accepted.
        QCOMPARE(encoder.AddTask(media("clip_h264.mp4"), input()), 0);
        const QString converted = dir.filePath("converted.avi");
        QCOMPARE(encoder.SetOutput(0, converted, output("-c:v mpeg4 -q:v 5 -c:a mp2")), 0);
        encoder.Start(1);
        QVERIFY(encoder.Working());
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        // Exactly two reports arrive: task 0 finished without an exception, then the run's end.
        QCOMPARE(probe.ends.size(), 2);
        QCOMPARE(probe.ends.first().TaskIndex, 0);
        QVERIFY(probe.ends.first().Finished);
        QVERIFY(!probe.ends.first().Exception);
        QVERIFY(probe.progress >= 1);
        QVERIFY(encoder.Terminated());
        QVERIFY(encoder.Working()); // until ClearTasks

        TFFDecoder decoder;
        QVERIFY(decoder.LoadFile(converted));
        // The 2 s source must come out as 2 s, within a tenth of a second.
        QVERIFY(std::llabs(decoder.FileStreamInfo().Duration - 2000000) < 100000);
    }

    void tasksCannotChangeWhileWorking()
    {
        QTemporaryDir dir;
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        encoder.AddTask(ShortPicture, input(Lavfi));
        encoder.SetOutput(0, dir.filePath("a.avi"), output("-c:v mpeg4"));
        encoder.Start(1);
        // Gives the EncoderError text when the call throws, or an empty string when it does not.
        const auto refused = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const EncoderError& error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        };
        QCOMPARE(refused([&] { encoder.AddTask(ShortPicture, input(Lavfi)); }),
                 QString("Cannot AddTask while working."));
        QCOMPARE(refused([&] { encoder.SetOutput(0, "b.avi", output({})); }),
                 QString("Cannot SetOutput while working."));
        QCOMPARE(refused([&] { encoder.ClearTasks(); }),
                 QString("Cannot ClearTasks while working."));
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QCOMPARE(refused([&] { encoder.AddTask(ShortPicture, input(Lavfi)); }),
                 QString("Cannot AddTask while working.")); // still working until cleared
        // Only after ClearTasks do changes become possible, and numbering starts again at 0.
        encoder.ClearTasks();
        QVERIFY(!encoder.Working());
        QCOMPARE(encoder.AddTask(ShortPicture, input(Lavfi)), 0);
    }

    void refusedInputsAndFailingTasks()
    {
        QTemporaryDir dir;
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        // A missing file is refused at AddTask with the system's error text. An unknown camera
        // name is refused with that name in the message. Neither leaves a task behind.
        QCOMPARE(encoder.AddTask(media("no such file.mp4"), input()), -1);
        QVERIFY(encoder.LastErrMsg().contains("No such file or directory"));
        QCOMPARE(encoder.AddTask("video=No Such Camera", input()), -1);
        QVERIFY(encoder.LastErrMsg().contains("No Such Camera"));
        QCOMPARE(encoder.TasksCount(), 0);

        QCOMPARE(encoder.AddTask(ShortPicture, input(Lavfi)), 0);
        // An unknown codec passes SetOutput and fails only when the task runs. The task's end then
        // has Exception set, Finished unset, and a message naming the codec.
        encoder.SetOutput(0, dir.filePath("x.avi"), output("-c:v no_such_codec"));
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QCOMPARE(probe.ends.size(), 2);
        QVERIFY(probe.ends.first().Exception);
        QVERIFY(!probe.ends.first().Finished);
        QVERIFY2(probe.ends.first().ExceptionMsg.contains("no_such_codec"),
                 qPrintable(probe.ends.first().ExceptionMsg));
    }

    void stopEndsARunningTaskWithItsFileClosed()
    {
        QTemporaryDir dir;
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        // A two-minute source, so the task is surely still running when Stop is called.
        encoder.AddTask("testsrc2=size=320x240:rate=25:duration=120", input(Lavfi));
        const QString file = dir.filePath("long.avi");
        encoder.SetOutput(0, file, output("-c:v mpeg4"));
        encoder.Start(1);
        // Under way, pictures encoded (ffmpeg may take seconds to start on a busy machine).
        QTRY_VERIFY_WITH_TIMEOUT(probe.frames > 0, 20000);
        // Stop is followed at once, without waiting, by checks that both end reports have arrived.
        encoder.Stop(true);
        QVERIFY(probe.runEnded());
        QCOMPARE(probe.ends.size(), 2);
        // Neither Finished nor Exception is set: this marks a stopped task.
        QVERIFY(!probe.ends.first().Finished);
        QVERIFY(!probe.ends.first().Exception);
        TFFDecoder decoder;
        // The half-written file still opens and decodes, so it was closed properly.
        QVERIFY(decoder.LoadFile(file));
        QVERIFY(decoder.Decode(-1));
    }

    void optionTextsOfTheLiveInputsAndTheLoops_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("file");
        // The live rows have no file, because their options send output to -f null. The loop row
        // writes an AVI file. Surrounding spaces in the texts must not upset parsing.
        QTest::newRow("live H264, 720x576")
            << " -c:v libx264 -preset ultrafast -deinterlace -r 25 -f null -s 720x576 "
            << "";
        QTest::newRow("live H264, original")
            << " -c:v libx264 -preset ultrafast -deinterlace -r 50 -f null "
            << "";
        QTest::newRow("live MPEG, original")
            << "-vcodec mpeg2video -pix_fmt yuv422p -qscale 1 -qmin 1 -intra -r 30 -an -f null "
            << "";
        QTest::newRow("3 s loop") << "-c:v mpeg4 -c:a mp2 -r 30/1 -s 320x240 -vsync -1"
                                  << "Logo.avi";
    }
    void optionTextsOfTheLiveInputsAndTheLoops()
    {
        QFETCH(QString, options);
        QFETCH(QString, file);
        QTemporaryDir dir;
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        encoder.AddTask(ShortPicture, input(Lavfi));
        QCOMPARE(
            encoder.SetOutput(0, file.isEmpty() ? QString() : dir.filePath(file), output(options)),
            0);
        const QStringList arguments = encoder.Arguments(0);
        // -deinterlace and -intra never reach ffmpeg. -deinterlace is turned into a yadif video
        // filter.
        QVERIFY(!arguments.contains("-deinterlace"));
        QVERIFY(!arguments.contains("-intra"));
        if (options.contains("-deinterlace"))
            QVERIFY(arguments.join(' ').contains("-vf yadif"));
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QVERIFY2(probe.ends.first().Finished, qPrintable(probe.ends.first().ExceptionMsg));
    }

    void aFrameInputFeedsTheTaskUntilItSaysNoMore()
    {
        QTemporaryDir dir;
        TFrameInputAdapter adapter;
        int asked = 0;
        // The callback returns -1 to end the input. It checks that frame numbers run 0, 1, 2... at
        // width 320. On the 11th call, asked becomes 11, which is over 10, so exactly 10 pictures
        // are given.
        adapter.OnReadFrameCanvas = [&](TFrameInputAdapter*, QImage& canvas,
                                        TInputFrameInfo* info) {
            if (info->FrameNumber != asked++ || info->Width != 320 || asked > 10)
                return -1;
            canvas.fill(QColor(200, 30, 30));
            return 0;
        };
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        // The adapter is named by its Identity text as the input, and -f frameinput selects the
        // adapter input.
        QCOMPARE(encoder.AddTask(adapter.Identity(),
                                 input("-f frameinput -input_type canvas -pix_fmt bgr24 -r 30 "
                                       "-s 320x240")),
                 0);
        const QString file = dir.filePath("Logo.avi");
        encoder.SetOutput(0, file, output("-c:v mpeg4 -c:a mp2 -r 30/1 -s 320x240 -vsync -1"));
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QVERIFY2(probe.ends.first().Finished, qPrintable(probe.ends.first().ExceptionMsg));
        TFFDecoder decoder;
        QVERIFY(decoder.LoadFile(file));
        int pictures = 0;
        QImage first;
        while (decoder.Decode(-1))
            if (pictures++ == 0)
                decoder.CopyToBitmap(first);
        // All 10 pictures arrive. The colour is checked with margins because mpeg4 is lossy.
        QCOMPARE(pictures, 10);
        const QColor colour = first.pixelColor(160, 120);
        QVERIFY2(colour.red() > 150 && colour.green() < 80, qPrintable(colour.name()));
    }

    void aFrameInputWithNothingEndsItsTask()
    {
        QTemporaryDir dir;
        TFrameInputAdapter adapter;
        // Ending at the very first call still ends the task normally: one task end, then the run
        // end.
        adapter.OnReadFrameCanvas = [](TFrameInputAdapter*, QImage&, TInputFrameInfo*) {
            return -1;
        };
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        encoder.AddTask(adapter.Identity(),
                        input("-f frameinput -input_type canvas -pix_fmt bgr24 -r 30 -s 64x64"));
        encoder.SetOutput(0, dir.filePath("empty.avi"), output("-c:v mpeg4"));
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QCOMPARE(probe.ends.size(), 2);
    }

    // A picture handed back at another size cannot travel as raw video: the input ends
    // there, after the pictures that fitted.
    void aFrameOfAnotherSizeEndsTheInput()
    {
        QTemporaryDir dir;
        TFrameInputAdapter adapter;
        int asked = 0;
        adapter.OnReadFrameCanvas = [&](TFrameInputAdapter*, QImage& canvas, TInputFrameInfo*) {
            // Calls 1 to 3 give 64x64, as the -s option asks. The 4th gives 32x32.
            canvas = ++asked <= 3 ? QImage(64, 64, QImage::Format_BGR888)
                                  : QImage(32, 32, QImage::Format_BGR888);
            canvas.fill(Qt::blue);
            return 0;
        };
        TFFEncoder encoder;
        EncoderProbe probe(encoder);
        encoder.AddTask(adapter.Identity(),
                        input("-f frameinput -input_type canvas -pix_fmt bgr24 -r 30 -s 64x64"));
        const QString file = dir.filePath("three.avi");
        encoder.SetOutput(0, file, output("-c:v mpeg4"));
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        // The callback is not called after the picture of the wrong size, and only the 3 that
        // fitted are in the file.
        QCOMPARE(asked, 4);
        TFFDecoder decoder;
        QVERIFY(decoder.LoadFile(file));
        int pictures = 0;
        while (decoder.Decode(-1))
            ++pictures;
        QCOMPARE(pictures, 3);
    }

    void frameInputOptionsAreChecked_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("error");
        // The "not an adapter" row names the input by a text that is not an adapter Identity, and
        // the message gives that text back. The other rows use a real adapter with one bad option
        // each.
        QTest::newRow("not an adapter")
            << false << "-input_type canvas -r 30 -s 64x64"
            << "Could not parse FrameInputAdapter: \"12\", it should be address of "
               "FrameInputAdapter\n";
        QTest::newRow("type")
            << true << "-input_type jpg -r 30 -s 64x64"
            << "Invalid frame input type: \"jpg\", it should be one of canvas/bmp/dc/yuv\n";
        QTest::newRow("rate") << true << "-input_type canvas -r fast -s 64x64"
                              << "Could not parse framerate \"fast\".\n";
        QTest::newRow("size") << true << "-input_type canvas -r 30 -s huge"
                              << "Couldn't parse video size.\n";
        QTest::newRow("unknown pixel format")
            << true << "-input_type canvas -r 30 -s 64x64 -pix_fmt bgr48"
            << "Unknown pixel format requested\n";
        QTest::newRow("pixel format for a canvas")
            << true << "-input_type canvas -r 30 -s 64x64 -pix_fmt yuv420p"
            << "Invalid pixel format for canvas/bmp/dc input, should be one of "
               "pal8/rgb555le/bgr24/bgra\n";
    }
    void frameInputOptionsAreChecked()
    {
        QFETCH(bool, known);
        QFETCH(QString, options);
        QFETCH(QString, error);
        TFrameInputAdapter adapter;
        TFFEncoder encoder;
        QCOMPARE(
            encoder.AddTask(known ? adapter.Identity() : "12", input("-f frameinput " + options)),
            -1);
        // The error text must match exactly, including its trailing newline, and the refused task
        // is not kept.
        QCOMPARE(encoder.LastErrMsg(), error);
        QCOMPARE(encoder.TasksCount(), 0);
    }

    void previewPicturesWhileRunning()
    {
        QTemporaryDir dir;
        TFFEncoder encoder;
        encoder.setPreviewInterval(5);
        QCOMPARE(encoder.PreviewInterval(), 10); // at least 10 ms
        // With previews every 100 and a one-second source, about ten previews are expected, so 9
        // to 11 are accepted. Each preview is scaled to the fixed preview size.
        encoder.setPreviewInterval(100);
        encoder.setPreviewBitmap(true);
        EncoderProbe probe(encoder);
        QList<int> numbers;
        QSize size;
        encoder.OnPreviewBitmap = [&](TFFEncoder*, const TPreviewInfo& info) {
            numbers.append(info.FrameNumber);
            size = info.Bitmap.size();
        };
        encoder.AddTask(ShortPicture, input(Lavfi)); // one second
        encoder.SetOutput(0, dir.filePath("out.avi"), output("-c:v mpeg4"));
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QCOMPARE(size, QSize(TFFEncoder::PreviewWidth, TFFEncoder::PreviewHeight));
        QVERIFY2(numbers.size() >= 9 && numbers.size() <= 11,
                 qPrintable(QString::number(numbers.size())));
        // Preview frame numbers must run from 0 upward with no gaps.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), i);
    }

    void theArgumentsOfALiveInput()
    {
        TFFEncoder encoder;
        // A progress interval of 100 shows up as -stats_period 0.1, with progress written to
        // standard error.
        encoder.setProgressInterval(100);
        encoder.AddTask("testsrc2", input(Lavfi));
        encoder.SetOutput(0, {},
                          output(" -c:v libx264 -preset ultrafast -deinterlace -r 25 -f null "
                                 "-s 720x576 "));
        const QStringList arguments = encoder.Arguments(0);
        // Fixed arguments come first, then the input options and -i. Next come the output options
        // with -deinterlace removed, then -vf yadif, then "-" as the output, because no file was
        // given.
        const QStringList expected = {"-hide_banner", "-nostdin", "-y",
                                      "-loglevel",    "error",    "-nostats",
                                      "-progress",    "pipe:2",   "-stats_period",
                                      "0.1",          "-f",       "lavfi",
                                      "-i",           "testsrc2", "-c:v",
                                      "libx264",      "-preset",  "ultrafast",
                                      "-r",           "25",       "-f",
                                      "null",         "-s",       "720x576",
                                      "-vf",          "yadif",    "-"};
        QCOMPARE(arguments.mid(0, expected.size()), expected);
        // With no file, a map of the optional video stream follows, which the preview uses.
        QCOMPARE(arguments.mid(expected.size(), 2), QStringList({"-map", "0:v?"})); // preview
    }

    void livePicturesReachTheirTargetsAtTheInputsRate()
    {
        // Two seconds of a red camera at 25 pictures a second, shown on layer A, then moved
        // to layer B (of another size) while it runs.
        TestCameras cameras(
            {TestCameras::Camera{"Red camera", "color=c=red:size=320x240:rate=25:duration=2"}});
        TFFEncoder encoder;
        encoder.setCaptureDevices(&cameras);
        EncoderProbe probe(encoder);
        // The two layers have different surface sizes, so each picture must be scaled to whichever
        // layer is the target when it is made.
        RecordingSink layerA({64, 48}), layerB({32, 24});
        encoder.setLiveTargets({{&layerA, Qt::black}});
        // The camera task's arguments put the given input option, then -re, ahead of the camera's
        // own lavfi source. That is how the camera name is replaced.
        QCOMPARE(encoder.AddTask("video=Red camera", input("-thread_queue_size 8")), 0);
        QVERIFY(encoder.Arguments(0).join(' ').contains(
            "-thread_queue_size 8 -re -f lavfi -i color=c=red"));
        TOutputOptions options = output(" -c:v libx264 -preset ultrafast -r 25 -f null");
        options.LivePictures = true;
        encoder.SetOutput(0, {}, options);
        QElapsedTimer clock;
        clock.start();
        encoder.Start(1);
        QTRY_VERIFY_WITH_TIMEOUT(layerA.count() >= 10, 10000);
        // Targets are switched while the run is going, once A has shown at least 10 pictures.
        encoder.setLiveTargets({{&layerB, Qt::black}});
        const int shownOnA = layerA.count();
        QTRY_VERIFY_WITH_TIMEOUT(probe.runEnded(), 20000);
        QVERIFY2(probe.ends.first().Finished, qPrintable(probe.ends.first().ExceptionMsg));
        QCOMPARE(layerA.count(), shownOnA); // nothing after the move
        // Every picture of the input, in its time, on one layer or the other: at most the
        // picture made for A while the targets changed is left out.
        QVERIFY2(shownOnA + layerB.count() >= 49,
                 qPrintable(QStringLiteral("%1 + %2").arg(shownOnA).arg(layerB.count())));
        // -re makes the input run at its own speed, so two seconds of pictures take at least 1.8
        // s.
        QVERIFY(clock.elapsed() >= 1800);
        for (const RecordingSink* layer : {&layerA, &layerB}) {
            // Each layer's last picture covers its whole surface and is solid red.
            QCOMPARE(layer->picture().size(), layer->surfaceSize()); // stretched over it
            QCOMPARE(layer->target(), QRect(QPoint(), layer->surfaceSize()));
            const QColor centre = layer->picture().pixelColor(layer->surfaceSize().width() / 2,
                                                              layer->surfaceSize().height() / 2);
            QVERIFY2(centre.red() > 230 && centre.green() < 30 && centre.blue() < 30,
                     qPrintable(centre.name()));
        }
    }

    void aCameraThatCannotBeUsedIsRefused()
    {
        // With no cameras at all, any video= name is refused at AddTask, and no task is added.
        TestCameras cameras(QList<TestCameras::Camera>{});
        TFFEncoder encoder;
        encoder.setCaptureDevices(&cameras);
        QCOMPARE(encoder.AddTask("video=Gone", input()), -1);
        QCOMPARE(encoder.LastErrMsg(), QString("no test camera video=Gone"));
        QCOMPARE(encoder.TasksCount(), 0);
    }

    void hookOptionsAreTakenOutOfTheText()
    {
        TOutputOptions options;
        // The hook switches are taken out of the text and set as flags. The rest of the text keeps
        // its order. A switch that is absent leaves its flag unset.
        const QString text =
            TFFEncoder::TakeHookOptions("-VideoInputHook -c:v mpeg4 -join -r 25", options);
        QCOMPARE(text, QString("-c:v mpeg4 -r 25"));
        QVERIFY(options.VideoInputHook);
        QVERIFY(options.Join);
        QVERIFY(!options.AudioOutputHook);
    }
};

// Runs without a window, as the layers are RecordingSink objects and not widgets.
QTEST_GUILESS_MAIN(TestEncoder)
#include "test_encoder.moc"
