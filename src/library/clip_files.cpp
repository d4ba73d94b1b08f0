/*
 * Connects the library's file entries to the work behind them. Adding picked or dropped files goes
 * through the shared ClipAdding row. The cache video folder is read from and written to a settings
 * file. Loop conversion hands the current clip to a VideoLoopRender, which shows progress on the
 * same bar and reports errors through the showError hook.
 */
#include "library/clip_files.h"

#include "data/read_dataset.h"
#include "library/clip_adding.h"
#include "library/playlists.h"
#include "library/video_loop_render.h"
#include "shared/settings_files.h"
#include "ui/menu_tree.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

ClipFiles::ClipFiles(const ReadDataset& clips, Playlists& playlists, ClipAdding& adding,
                     const SettingsFiles& settings, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_clips(clips)
    , m_playlists(playlists)
    , m_adding(adding)
    , m_settings(settings)
    , m_hooks(std::move(hooks))
    , m_loopRender(new VideoLoopRender(adding.progressBar(), m_hooks.showError, this))
{
}

QString ClipFiles::cacheVideoFolder() const
{
    // Empty when the settings file gives no first line; Explorer then opens nothing, and the
    // picker and renderer get an empty folder.
    return m_settings.readFirstLine(SettingsFile::CacheVideo).value_or(QString());
}

void ClipFiles::wireMenus(MenuTree& mainMenu, MenuTree& clipMenu)
{
    for (QAction* entry : {mainMenu.action("Library/Add clip"), clipMenu.action("Add clips")})
        connect(entry, &QAction::triggered, this,
                [this] { add(m_hooks.chooseMediaFiles(cacheVideoFolder())); });
    connect(mainMenu.action("Library/Explorer cache video"), &QAction::triggered, this, [this] {
        const QString folder = cacheVideoFolder();
        if (!folder.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    connect(mainMenu.action("Library/Set Cache Video Directory"), &QAction::triggered, this,
            [this] {
                // The folder of the file the operator picks, with its trailing separator.
                const auto file = m_hooks.chooseMediaFile();
                // A cancelled pick writes nothing. The folder is stored with a trailing "/":
                // picking "/media/clips/a.mp4" stores "/media/clips/".
                if (file && !m_settings.write(SettingsFile::CacheVideo,
                                              QFileInfo(*file).absolutePath() + '/'))
                    m_hooks.showError(QStringLiteral("Cannot write %1")
                                          .arg(m_settings.path(SettingsFile::CacheVideo)));
            });
    // 90, 150 and 300 frames, 30 for each second named. The current clip's file, title and size
    // are read when the entry is triggered, not when it is wired.
    for (const auto& [entry, frames] :
         {std::pair{"Convert/3s video loop", 90}, std::pair{"Convert/5s video loop", 150},
          std::pair{"Convert/10s video loop", 300}}) {
        connect(clipMenu.action(entry), &QAction::triggered, this, [this, frames = frames] {
            m_loopRender->start({m_clips.text("file"), m_clips.text("titolo"),
                                 int(m_clips.integer("w")), int(m_clips.integer("h"))},
                                frames, cacheVideoFolder(), m_hooks.convertResolution());
        });
    }
}

void ClipFiles::add(const QStringList& files)
{
    // Files dropped while clips are being added follow them, into the playlist they were
    // dropped on.
    const QString playlist = m_playlists.current();
    // A false return means the files were queued behind a running add, and the operator is told
    // how many wait.
    if (!m_adding.add(files, playlist, m_hooks.defaults(),
                      [this, playlist] { m_hooks.showAdded(playlist); }))
        m_hooks.showStatus(
            files.size() == 1
                ? QStringLiteral("The file dropped is added after the clips being added.")
                : QStringLiteral("The %1 files dropped are added after the clips being added.")
                      .arg(files.size()));
}
