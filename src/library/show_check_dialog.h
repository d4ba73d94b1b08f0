#pragma once

#include "library/show_check.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Check show": the clips' check as it goes ("Checked 12 of 500 clips", "Cancel"), then one
// table of the problems (what, where, why) that sorts by any column and copies as text, or
// "No problems found".
class ShowCheckDialog : public QDialog {
    Q_OBJECT
public:
    ShowCheckDialog(const ShowContents& show, QWidget* parent = nullptr);
    // The problems shown (once the check has ended).
    QList<ShowProblem> problems() const { return m_problems; }
    // The table as tab-separated text, as "Copy" puts it on the clipboard.
    QString text() const;

private:
    void showProblems(const QList<ShowProblem>& clipProblems);

    ClipCheck m_clips;
    QList<ShowProblem> m_problems; // of the actions and maps, then of the clips
    QLabel* m_state;
    QTableWidget* m_table;
    QPushButton* m_cancel;
    QPushButton* m_copy;
};
