#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class ShowDatabase;
class WriteOperation;

// The show's timecode: its cues (a label and the stored action it runs) and the clips'
// timecode starts, in two tables of their own, "tc_cue" and "tc_clip", that consoles before
// them never look at. A show made before them reads as having none; the two tables are made
// in it when the operator first stores a cue or a start, and nothing else of the show is
// altered. Labels are kept as their text ("01:00:00:00").
class TimecodeStore {
public:
    struct Cue {
        int id = 0;
        QString timecode;
        int action = 0;
        bool operator==(const Cue&) const = default;
    };

    // `refresh` reads the show again after a write, as the console's lists do.
    TimecodeStore(ShowDatabase& database, WriteOperation& write, std::function<void()> refresh);

    // As committed; none when the show has no such table. Throws DatabaseError on a read
    // that fails otherwise.
    QList<Cue> cues() const;
    QHash<int, QString> clipStarts() const;

    // Each returns false when the write was refused (the write operation has shown why).
    bool addCue(const QString& timecode, int action);
    bool setCueTimecode(int id, const QString& timecode);
    bool removeCue(int id);
    // The clip's timecode start; an empty label takes it away.
    bool setClipStart(int clip, const QString& timecode);

private:
    bool tablesExist() const;
    // Makes the tables in a show that lacks them; false when that was refused.
    bool makeTables();
    bool change(const QString& notDone, const QString& sql, const QVariantList& values);

    ShowDatabase& m_database;
    WriteOperation& m_write;
    std::function<void()> m_refresh;
};
