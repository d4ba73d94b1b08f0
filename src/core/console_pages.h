#pragma once

#include <QTabWidget>

class ClipInformationPage;
class QScrollArea;
class LiveVideoPage;
class PreferencesPage;
class SettingsFiles;
class ShowDatabase;
class StagePage;
class TestPatternPage;

// The lower-right pages ("Pagina"): "Stage", "Live Video", "Test Pattern", "Preferences" and
// "Clip information", then the windows docked when they exist (the filter panel, the action
// pad). Pages taller or wider than their room scroll rather than make the console larger
// than the screen or move its other regions.
class ConsolePages : public QTabWidget {
    Q_OBJECT
public:
    ConsolePages(ShowDatabase& database, const SettingsFiles& settings, QWidget* parent = nullptr);

    StagePage* stage() const { return m_stage; }
    LiveVideoPage* liveVideo() const { return m_liveVideo; }
    TestPatternPage* testPatterns() const { return m_testPatterns; }
    PreferencesPage* preferences() const { return m_preferences; }
    ClipInformationPage* clipInformation() const { return m_clipInformation; }

    // The window becomes the last page, under its title; it shows when its tab is chosen.
    void dock(QWidget* window);

private:
    QScrollArea* scrolling(QWidget* page);

    StagePage* m_stage;
    LiveVideoPage* m_liveVideo;
    TestPatternPage* m_testPatterns;
    PreferencesPage* m_preferences;
    ClipInformationPage* m_clipInformation;
};
