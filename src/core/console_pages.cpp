#include "core/console_pages.h"

#include "core/preferences_page.h"
#include "library/clip_information_page.h"
#include "stage/live_video_page.h"
#include "stage/stage_page.h"
#include "stage/test_pattern_page.h"

#include <QScrollArea>

ConsolePages::ConsolePages(ShowDatabase& database, const SettingsFiles& settings, QWidget* parent)
    : QTabWidget(parent)
    , m_stage(new StagePage(database, this))
    , m_liveVideo(new LiveVideoPage(settings, this))
    , m_testPatterns(new TestPatternPage(this))
    , m_preferences(new PreferencesPage(this))
    , m_clipInformation(new ClipInformationPage(this))
{
    setObjectName("Pagina");
    addTab(m_stage, "Stage");
    addTab(scrolling(m_liveVideo), "Live Video");
    addTab(scrolling(m_testPatterns), "Test Pattern");
    addTab(scrolling(m_preferences), "Preferences");
    addTab(scrolling(m_clipInformation), "Clip information");
}

QScrollArea* ConsolePages::scrolling(QWidget* page)
{
    // A page wider than the others scrolls: shown, it must not push the console's other
    // regions aside, where the operator's hand expects their buttons.
    auto* area = new QScrollArea(this);
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

void ConsolePages::dock(QWidget* window)
{
    // Shown now, as a window of its own, it would lie under the others.
    addTab(scrolling(window), window->windowTitle().trimmed());
}
