/*
 * Checks the folder of one-value settings files through SettingsFiles, each case on its own
 * QTemporaryDir: values are written raw or with write(), then read back with readFirstLine,
 * readLines and ledTileTypes. The toggle table sends the same contents through both static rules,
 * onUnlessZero and onOnlyIfOne, so the rows where they part show side by side. installDefaults is
 * checked last, on a folder that already holds one value it must keep.
 */
#include "shared/settings_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFiles : public QObject {
    Q_OBJECT

    static void writeRaw(const SettingsFiles& settings, const QString& name,
                         const QByteArray& bytes)
    {
        // Puts the bytes in the file exactly as given, so a case can choose its own line endings
        // and line count instead of the single CRLF line that write() produces; a failing QVERIFY
        // here returns from this helper only.
        QFile file(settings.path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void togglesReadByTheirOwnRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("unlessZero"); // rp_ini, as_ini
        QTest::addColumn<bool>("onlyIfOne");  // al_ini, ap_ini
        // Where the rules part: an empty line, an empty file and other text count as on for
        // onUnlessZero, which turns off only on 0, but off for onOnlyIfOne, which turns on only on
        // 1.
        QTest::newRow("0") << QByteArray("0\r\n") << false << false << false;
        QTest::newRow("1") << QByteArray("1\r\n") << false << true << true;
        QTest::newRow("1, LF alone") << QByteArray("1\n") << false << true << true;
        QTest::newRow("empty line") << QByteArray("\r\n") << false << true << false;
        QTest::newRow("empty file") << QByteArray() << false << true << false;
        QTest::newRow("other text") << QByteArray("yes\r\n") << false << true << false;
        // Only the first line decides: the 0 on the second line changes nothing.
        QTest::newRow("1 then more lines") << QByteArray("1\r\n0\r\n") << false << true << true;
        // No file is written in this row, so its content is ignored; an absent file reads as no
        // value and is off under both rules, unlike the empty file above.
        QTest::newRow("missing file") << QByteArray() << true << false << false;
    }
    void togglesReadByTheirOwnRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, missing);
        QFETCH(bool, unlessZero);
        QFETCH(bool, onlyIfOne);
        QTemporaryDir dir;
        const SettingsFiles settings(dir.path());
        if (!missing)
            writeRaw(settings, "rp_ini", content);
        const auto value = settings.readFirstLine("rp_ini");
        // has_value keeps an empty file apart from a missing one.
        QCOMPARE(value.has_value(), !missing);
        QCOMPARE(SettingsFiles::onUnlessZero(value), unlessZero);
        QCOMPARE(SettingsFiles::onOnlyIfOne(value), onlyIfOne);
    }

    void writeReplacesTheWholeFileWithOneCrLfLine()
    {
        QTemporaryDir dir;
        const SettingsFiles settings(dir.path() + "/cache"); // created on first write
        QVERIFY(!QFile::exists(settings.cacheDir()));
        // The first value is longer than the second, so any of its bytes left over after the
        // rewrite would show in the comparison below.
        QVERIFY(settings.write("vnc_ini", "/usr/bin/first-viewer --with options"));
        QVERIFY(settings.write("vnc_ini", "/opt/Überwachung/viewer"));
        QFile file(settings.path("vnc_ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as bytes: the umlaut must be stored as UTF-8 and the single line ended with
        // CRLF.
        QCOMPARE(file.readAll(), QString("/opt/Überwachung/viewer\r\n").toUtf8());
        QCOMPARE(settings.readFirstLine("vnc_ini"), QString("/opt/Überwachung/viewer"));
    }

    void missingFileReadsAsNothingAndAWriteRecreatesIt()
    {
        QTemporaryDir dir;
        const SettingsFiles settings(dir.path());
        // All three readers give an empty optional for an absent file, not an empty value.
        QVERIFY(!settings.readFirstLine("as_ini"));
        QVERIFY(!settings.readLines("ledtype"));
        QVERIFY(!settings.ledTileTypes());
        QVERIFY(settings.write("as_ini", "1"));
        QCOMPARE(settings.readFirstLine("as_ini"), QString("1"));
    }

    void ledTypesComeInGroupsOfThreeLines()
    {
        QTemporaryDir dir;
        const SettingsFiles settings(dir.path());
        // Six lines make two groups of name, width and height; the fifth line ends with a bare LF,
        // so both endings must split lines.
        writeRaw(settings, "ledtype", "Indoor P2.6\r\n192\r\n192\r\nOutdoor P5.9\r\n84\n168\r\n");
        const auto types = settings.ledTileTypes();
        QVERIFY(types);
        QCOMPARE(types->size(), 2);
        QCOMPARE(types->at(0).name, QString("Indoor P2.6"));
        QCOMPARE(types->at(1).name, QString("Outdoor P5.9"));
        QCOMPARE(types->at(1).width, 84);   // line 5
        QCOMPARE(types->at(1).height, 168); // line 6

        writeRaw(settings, "ledtype", "Tile\r\nwide\r\n128\r\n");
        QVERIFY2(!settings.ledTileTypes(), "a size that is not a number is an error");
    }

    void installedValuesFillOnlyWhatIsMissing()
    {
        QTemporaryDir dir;
        const SettingsFiles settings(dir.path() + "/cache/");
        // Written before the defaults, to show that installDefaults leaves an existing file as it
        // is.
        QVERIFY(settings.write("rp_ini", "1"));
        settings.installDefaults();

        const QStringList files = QDir(settings.cacheDir()).entryList(QDir::Files);
        // Eighteen is every file checked below, rp_ini included: setting, screenDPI, rp_ini, six
        // toggles, port_ini, mididev_ini, cv_ini, vnc_ini, four live files and ledtype;
        // QDir::Files keeps directories out of the count.
        QCOMPARE(files.size(), 18);
        QCOMPARE(settings.readFirstLine("rp_ini"), QString("1")); // left as it was
        QCOMPARE(settings.readFirstLine("setting"), settings.cacheDir());
        QCOMPARE(settings.readFirstLine("screenDPI"), QString("96"));
        for (const char* toggle :
             {"as_ini", "al_ini", "ap_ini", "srv_ini", "artnet_ini", "midi_ini"})
            QCOMPARE(settings.readFirstLine(toggle), QString("0"));
        QCOMPARE(settings.readFirstLine("port_ini"), QString("1717"));
        // An empty default still exists as a file, so the read gives a value, and that value
        // equals an empty string.
        QCOMPARE(settings.readFirstLine("mididev_ini"), QString());
        const QString videoDir = *settings.readFirstLine("cv_ini");
        // The default video folder path ends with a separator and the folder is made on disk.
        QVERIFY(videoDir.endsWith("/video/"));
        QVERIFY(QDir(videoDir).exists());
        QCOMPARE(settings.readFirstLine("vnc_ini"), QString());
        for (const char* live : {"live1Input", "live2Input", "live1Output", "live2Output"})
            QCOMPARE(settings.readFirstLine(live), QString());
        const auto types = settings.ledTileTypes();
        QVERIFY(types && types->size() >= 2);
        for (const auto& type : *types)
            QVERIFY(type.width > 0 && type.height > 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"
