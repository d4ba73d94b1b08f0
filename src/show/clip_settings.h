#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// What a channel does when its clip ends, stored in the clip's "status" column.
enum class EndStatus { LastFrame, Loop, Black, NextClip };
inline constexpr EndStatus EndStatuses[] = {EndStatus::LastFrame, EndStatus::Loop, EndStatus::Black,
                                            EndStatus::NextClip};

// The word the "status" column holds: "LAST FRAME", "LOOP", "BLACK" or "NEXT CLIP".
inline QString endStatusWord(EndStatus status)
{
    switch (status) {
    case EndStatus::LastFrame:
        return QStringLiteral("LAST FRAME");
    case EndStatus::Loop:
        return QStringLiteral("LOOP");
    case EndStatus::Black:
        return QStringLiteral("BLACK");
    case EndStatus::NextClip:
        break;
    }
    return QStringLiteral("NEXT CLIP");
}

// The end status a "status" column's word names; none for an empty or unknown word.
inline std::optional<EndStatus> endStatusFromWord(const QString& word)
{
    for (const EndStatus status : EndStatuses)
        if (endStatusWord(status) == word.trimmed())
            return status;
    return std::nullopt;
}

// The settings of the clip loaded in one channel, mirroring the clip columns of the same
// names. Filled by loading, edited by the filter panel, written back by "SAVE TO CLIP".
// The picture and sound settings (the filters) start at their neutral values, which the clip
// column table holds (see clip_columns.h), set by the constructor; the rest start empty.
struct ClipSettings {
    qint64 FIn = 0; // start point, microseconds
    qint64 FOut = 0;
    qint64 FDuration = 0; // the file's length, microseconds
    double FBrightness{}, FSaturation{}, FHue{};
    int FCrop{}, FCropX{}, FCropY{}, FCropW{}, FCropH{};
    int FRuota{}; // transpose direction 0..3; 4 = none
    int FColor{};
    double Frs{}, Fgs{}, Fbs{}, Frm{}, Fgm{}, Fbm{}, Frh{}, Fgh{}, Fbh{};
    int FBlur{}, FCroma{}, FCromaLR{};
    int FPerspective{};
    int Fx0{}, Fy0{}, Fx1{}, Fy1{}, Fx2{}, Fy2{}, Fx3{}, Fy3{};
    int FRotation{};
    double FAngle{};
    QString FFiltro;
    int FAlpha{};
    int FWidth = 0, FHeight = 0;
    int FAzione1 = -1, FAzione2 = -1; // start and end action ids, -1 = none
    int FMonitor = 0;
    QString FNomeLayout;
    int FChangeA = 0, FChangeB = 0, FChangeBG = 0;

    // An empty channel's settings.
    ClipSettings();
    // An empty channel's settings with the filters at their neutral values for the picture's
    // size. Keeps the start and end points, the picture size and the length: the caller
    // decides about those.
    void resetFilters();

private:
    void setNeutralFilters();
};

// Indexed by channel: 1 = Player A, 2 = Player B; index 0 stays unused.
using ChannelClipSettings = std::array<ClipSettings, 3>;
