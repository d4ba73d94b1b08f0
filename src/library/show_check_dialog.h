#pragma once

#include "automation/connection_trial.h"
#include "library/show_check.h"

#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

// "Check show": the clips' check as it goes ("Checked 12 of 500 clips", "Cancel") while every
// connection is tried, then one table of the problems (what, where, why) that sorts by any column
// and copies as text, or "No problems found".
class ShowCheckDialog : public QDialog {
    Q_OBJECT
public:
    ShowCheckDialog(const ShowContents& show, QWidget* parent = nullptr);
    // The problems shown (once the check has ended).
    QList<ShowProblem> problems() const { return m_problems; }
    // The table as tab-separated text, as "Copy" puts it on the clipboard.
    QString text() const;

private:
    void tryConnections(const QList<ShowContents::Connection>& connections);
    void showProblemsWhenDone();

    ClipCheck m_clips;
    ConnectionTrial* m_trial;
    QList<ShowProblem> m_problems; // of the actions, maps and stages, then of the clips
    QList<ShowProblem> m_clipProblems;
    QList<std::optional<ShowProblem>> m_connectionProblems; // one a connection
    bool m_clipsChecked = false;
    int m_connectionsTried = 0;
    QLabel* m_state;
    QTableWidget* m_table;
    QPushButton* m_cancel;
    QPushButton* m_copy;
};
